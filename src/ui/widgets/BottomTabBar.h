#pragma once

#include <QStringList>
#include <QTabBar>

// The navigator's bottom bar: one tab per page, an icon above its label, `primary` for the
// current one. A real tab bar, so that assistive technology finds a page tab list with
// page tabs and their selected state, and Left/Right move between them.
class BottomTabBar : public QTabBar
{
    Q_OBJECT

public:
    explicit BottomTabBar(QWidget *parent = nullptr);

    void addPage(const QString &iconPath, const QString &label);

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }
    void paintEvent(QPaintEvent *event) override;

private:
    void announceSelection(int index);

    QStringList _icons;
    int _announced = -1; // the tab assistive technology was last told is selected
};

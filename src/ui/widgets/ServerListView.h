#pragma once

#include <QAccessible>
#include <QHash>
#include <QListView>

class ServerItemDelegate;

// A list of servers drawn by a ServerItemDelegate over a ServerListModel (or an ordering
// of it). A click or Enter chooses the row's server; a click on the star or Ctrl+D
// toggles its favourite mark; the arrows move. To assistive technology it is a list
// whose rows are list items named "{region}, {latency}", with a press action (choose)
// and, in the page look, a favourite action.
class ServerListView : public QListView
{
    Q_OBJECT

public:
    explicit ServerListView(ServerItemDelegate *delegate, QWidget *parent = nullptr);
    ~ServerListView() override;

    void setModel(QAbstractItemModel *model) override;
    ServerItemDelegate *serverDelegate() const { return _delegate; }
    // While not clickable, clicks and Enter choose nothing (the rows are dimmed).
    void setClickable(bool clickable);
    bool isClickable() const { return _clickable; }

    // What assistive technology reads for a row, and its actions.
    QString rowName(int row) const;
    void chooseRow(int row);
    void toggleFavoriteRow(int row);
    bool hasFavoriteAction() const;

    // The accessible interface of a row, made once per row and kept until the rows change.
    QAccessibleInterface *rowAccessible(int row) const;

    // Space around the rows, inside the view.
    void setMargins(int left, int top, int right, int bottom) { setViewportMargins(left, top, right, bottom); }
    QSize sizeHint() const override;

signals:
    void serverChosen(const QString &id);
    void favoriteToggled(const QString &id);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    // The rows take the viewport's new width at once: their rectangles are what the star's
    // hit test and assistive technology use.
    void resizeEvent(QResizeEvent *event) override;

private:
    void forgetRowAccessibles();

    ServerItemDelegate *_delegate;
    bool _clickable = true;
    mutable QHash<int, QAccessible::Id> _rowAccessibles;
    QList<QMetaObject::Connection> _modelConnections;
};

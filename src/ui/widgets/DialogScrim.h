#pragma once

#include <QPointer>
#include <QWidget>

class QDialog;

// Dims the window behind a dialog while the dialog shows, and keeps the dialog centred on
// that window. Made by Widgets::cardDialog; a child of the window, so it goes with it.
class DialogScrim : public QWidget
{
    Q_OBJECT

public:
    // For a dialog whose parent is set; does nothing for one without.
    static void attach(QDialog *dialog);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    DialogScrim(QDialog *dialog, QWidget *window);
    void centreDialog();

    QPointer<QDialog> _dialog;
    const QObject *_watched; // the dialog, compared as an object: it may be half destroyed
};

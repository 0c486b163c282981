/*
 * Dims the window behind a dialog while the dialog shows, and keeps the dialog centred on it. The
 * scrim is a child of the parent's top-level window and works through event filters on both: the
 * dialog's events show, hide and centre, the window's make it cover the new size and centre again.
 * It goes away with whichever of the two is destroyed first. A dialog without a parent gets no
 * scrim.
 */
#include "ui/widgets/DialogScrim.h"

#include <QDialog>
#include <QEvent>
#include <QPainter>

#include "ui/theme/VpnColors.h"

void DialogScrim::attach(QDialog *dialog)
{
    if (QWidget *parent = dialog->parentWidget())
        new DialogScrim(dialog, parent->window());
}

DialogScrim::DialogScrim(QDialog *dialog, QWidget *window) : QWidget(window), _dialog(dialog), _watched(dialog)
{
    setObjectName(QStringLiteral("dialogScrim"));
    // Only a picture: clicks and the accessibility tree pass it by (the dialog is modal).
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    dialog->installEventFilter(this);
    window->installEventFilter(this);
    connect(dialog, &QObject::destroyed, this, &QObject::deleteLater);
}

bool DialogScrim::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _watched) {
        // _watched still identifies the dialog after _dialog has become null, so its last events
        // end here.
        if (_dialog.isNull())
            return false;
        if (event->type() == QEvent::Show) {
            setGeometry(parentWidget()->rect());
            // Raised above the window's other children, so that it dims them too.
            raise();
            show();
            centreDialog();
        } else if (event->type() == QEvent::Hide) {
            hide();
        } else if (event->type() == QEvent::Resize && isVisible()) {
            centreDialog();
        }
    } else if (watched == parentWidget() && isVisible()
               && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        setGeometry(parentWidget()->rect());
        centreDialog();
    }
    // The filter only observes; both widgets still get their events.
    return false;
}

void DialogScrim::centreDialog()
{
    if (_dialog.isNull())
        return;
    const QWidget *window = parentWidget();
    const QPoint centre = window->mapToGlobal(window->rect().center());
    // The dialog is a window of its own, so move() takes screen coordinates. Around a centre of
    // (500, 400), a 300 × 200 dialog goes to (350, 300).
    _dialog->move(centre - QPoint(_dialog->width() / 2, _dialog->height() / 2));
}

void DialogScrim::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), VpnColors::scrim());
}

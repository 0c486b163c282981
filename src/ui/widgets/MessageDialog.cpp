/*
 * Builds a card with a heading, a wrapping body and a row of buttons, and lets a coroutine wait
 * for the answer. A button's click stores its index and accepts the dialog; ask() waits for
 * finished, reads the index and disposes of the dialog. Closing without a button leaves the
 * initial -1 in place.
 */
#include "ui/widgets/MessageDialog.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/theme/VpnText.h"
#include "ui/utils/Widgets.h"

MessageDialog::MessageDialog(const QString &title, const QString &body, const QList<Button> &buttons, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("messageDialog"));
    setWindowTitle(title);
    setModal(true);
    Widgets::cardDialog(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);
    auto *heading = new QLabel(title);
    VpnText::apply(heading, VpnText::headlineSmall);
    heading->setWordWrap(true);
    auto *text = new QLabel(body);
    VpnText::apply(text, VpnText::bodyMedium);
    text->setWordWrap(true);
    layout->addWidget(heading);
    layout->addWidget(text);
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (int index = 0; index < buttons.size(); ++index) {
        auto *button = new QPushButton(buttons[index].label);
        button->setObjectName(QStringLiteral("dialogButton%1").arg(index));
        if (!buttons[index].kind.isEmpty())
            button->setProperty("kind", buttons[index].kind);
        else
            button->setStyleSheet(QStringLiteral("QPushButton { padding: 10px 20px; font-size: 14px; border-radius: 12px; }"));
        // Enter takes the last answer, unless that one is destructive: then the first.
        const bool destructive = buttons.last().kind == QLatin1String("danger");
        // With three answers the default is index 2, or index 0 when the last is of kind danger.
        // An empty list never enters the loop, so last() has an element to return.
        if (index == (destructive ? 0 : buttons.size() - 1))
            button->setDefault(true);
        connect(button, &QPushButton::clicked, this, [this, index] {
            // Stored before accept(), which emits the finished signal that ask() waits for.
            _answer = index;
            accept();
        });
        row->addWidget(button);
    }
    layout->addLayout(row);
    Widgets::fitDialog(this, 340);
}

QCoro::Task<int> MessageDialog::ask(QWidget *parent, QString title, QString body, QList<Button> buttons)
{
    // Guarded, because the parent may delete its child dialog during the wait; answer() is then
    // not called on a dead object.
    QPointer<MessageDialog> dialog = new MessageDialog(title, body, buttons, parent);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog)
        co_return -1;
    const int answer = dialog->answer();
    // Deferred, because the coroutine may be resumed from within the dialog's own signal.
    dialog->deleteLater();
    co_return answer;
}

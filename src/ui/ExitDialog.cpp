#include "ui/ExitDialog.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/theme/VpnText.h"
#include "ui/utils/Widgets.h"

ExitDialog::ExitDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("exitDialog"));
    setWindowTitle(tr("Закрыть приложение?"));
    setModal(true);
    Widgets::cardDialog(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);
    auto *title = new QLabel(tr("Закрыть приложение?"));
    VpnText::apply(title, VpnText::headlineSmall);
    auto *body = new QLabel(tr("Выберите действие:\n\n• Свернуть в трей - приложение продолжит работать в "
                               "фоне\n• Выйти - VPN будет отключен и приложение закрыто"));
    VpnText::apply(body, VpnText::bodyMedium);
    body->setWordWrap(true);
    layout->addWidget(title);
    layout->addWidget(body);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *minimise = new QPushButton(tr("Свернуть в трей"));
    minimise->setObjectName(QStringLiteral("minimiseButton"));
    minimise->setProperty("kind", "text");
    minimise->setDefault(true);
    auto *exit = new QPushButton(tr("Выйти"));
    exit->setObjectName(QStringLiteral("exitButton"));
    exit->setProperty("kind", "danger");
    buttons->addWidget(minimise);
    buttons->addWidget(exit);
    layout->addLayout(buttons);

    connect(minimise, &QPushButton::clicked, this, [this] {
        _answer = Answer::minimise;
        accept();
    });
    connect(exit, &QPushButton::clicked, this, [this] {
        _answer = Answer::exit;
        accept();
    });
    Widgets::fitDialog(this, 340);
}

QCoro::Task<ExitDialog::Answer> ExitDialog::ask(QWidget *parent)
{
    QPointer<ExitDialog> dialog = new ExitDialog(parent);
    // The answer is read after closing, so closing must not delete the dialog.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    // A parent destroyed during the wait takes the dialog with it; the QPointer is then null and
    // there is no answer to read.
    if (!dialog)
        co_return Answer::none;
    const Answer answer = dialog->answer();
    // Deferred because this may be running inside the dialog's own finished signal.
    dialog->deleteLater();
    co_return answer;
}

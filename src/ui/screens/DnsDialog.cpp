/*
 * Asks for one of a fixed list of DNS servers and hands the answer back to a coroutine. The
 * constructor builds a row per entry of choices; clicking an unmarked row stores its value and
 * accepts the dialog, and ask() reads that value once the dialog has finished. The same list gives
 * tileText() its wording, so an entry added to choices shows up both in the dialog and in the text
 * of a stored value.
 */
#include "ui/screens/DnsDialog.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/theme/VpnColors.h"
#include "ui/theme/VpnRadius.h"
#include "ui/theme/VpnSpacing.h"
#include "ui/theme/VpnText.h"
#include "ui/utils/SvgIcons.h"
#include "ui/widgets/ClickableFrame.h"

const QList<DnsDialog::Choice> DnsDialog::choices = {
    {QStringLiteral("1.1.1.1"), QStringLiteral("Cloudflare (1.1.1.1)"), QStringLiteral("1.1.1.1 (Cloudflare)")},
    {QStringLiteral("8.8.8.8"), QStringLiteral("Google (8.8.8.8)"), QStringLiteral("8.8.8.8 (Google)")},
    {QStringLiteral("9.9.9.9"), QStringLiteral("Quad9 (9.9.9.9)"), QStringLiteral("9.9.9.9 (Quad9)")},
    {QStringLiteral("208.67.222.222"), QStringLiteral("OpenDNS (208.67.222.222)"), QStringLiteral("208.67.222.222 (OpenDNS)")},
};

QString DnsDialog::tileText(const QString &value)
{
    for (const Choice &choice : choices)
        if (choice.value == value)
            return choice.tileText;
    return value;
}

DnsDialog::DnsDialog(const QString &current, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dnsDialog"));
    setWindowTitle(QStringLiteral("Выбрать DNS сервер"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(VpnSpacing::xl, VpnSpacing::xl, VpnSpacing::xl, VpnSpacing::md);
    layout->setSpacing(VpnSpacing::tight);
    auto *title = new QLabel(QStringLiteral("Выбрать DNS сервер"));
    VpnText::apply(title, VpnText::headlineSmall);
    layout->addWidget(title);
    layout->addSpacing(VpnSpacing::sm);
    for (const Choice &choice : choices) {
        // A current value that matches no entry leaves all rows unmarked, so any of them can then
        // be chosen.
        const bool marked = choice.value == current;
        auto *row = new ClickableFrame([this, choice, marked] {
            if (marked)
                return;
            // The answer has to be set before accept(), which emits finished; ask() reads the
            // answer after that signal.
            _answer = choice.value;
            accept();
        });
        row->setObjectName(QStringLiteral("dnsRow"));
        row->setProperty("value", choice.value);
        row->setProperty("marked", marked);
        row->setAccessibleName(choice.dialogText);
        // QLabel is a QFrame too, so the selector names the row; otherwise the labels inside would
        // get the background and the rounded corners as well. HexArgb keeps the opacity in the
        // colour's text.
        row->setStyleSheet(QStringLiteral("QFrame#dnsRow { background: %1; border-radius: %2px; }")
                               .arg(marked ? VpnColors::withOpacity(VpnColors::primary, 0.08).name(QColor::HexArgb)
                                           : QStringLiteral("transparent"))
                               .arg(VpnRadius::small));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(VpnSpacing::md, VpnSpacing::row, VpnSpacing::md, VpnSpacing::row);
        auto *radio = new QLabel;
        radio->setPixmap(SvgIcons::icon(marked ? QStringLiteral("assets/icons/circle-dot.svg") : QStringLiteral("assets/icons/circle.svg"),
                                        marked ? VpnColors::primary : VpnColors::textSecondary, 22));
        auto *text = new QLabel(choice.dialogText);
        VpnText::apply(text, VpnText::bodyLarge);
        line->addWidget(radio);
        line->addSpacing(VpnSpacing::sm);
        line->addWidget(text, 1);
        layout->addWidget(row);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Отмена"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setProperty("kind", "text");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    layout->addSpacing(VpnSpacing::xs);
    layout->addLayout(buttons);
    setFixedWidth(340);
}

QCoro::Task<std::optional<QString>> DnsDialog::ask(QWidget *parent, QString current)
{
    QPointer<DnsDialog> dialog = new DnsDialog(current, parent);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    // The dialog is a child of parent and can be destroyed with it during the wait; the QPointer
    // then reads null and the caller gets no answer, the same as after a cancel.
    if (!dialog)
        co_return std::nullopt;
    const std::optional<QString> answer = dialog->answer();
    // Deletion is put off to the event loop, because the coroutine may be running inside the
    // dialog's own finished signal.
    dialog->deleteLater();
    co_return answer;
}

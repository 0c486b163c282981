/*
 * Supplies a fixed list of DNS servers to the general choice dialog and maps a stored address to
 * its display text. The address serves as the row's value, so it is what ask() yields, while the
 * two other texts are for display only.
 */
#include "ui/screens/DnsDialog.h"

#include <QCoreApplication>

const QList<DnsDialog::Choice> DnsDialog::choices = {
    {QStringLiteral("1.1.1.1"), QStringLiteral("Cloudflare (1.1.1.1)"), QStringLiteral("1.1.1.1 (Cloudflare)")},
    {QStringLiteral("8.8.8.8"), QStringLiteral("Google (8.8.8.8)"), QStringLiteral("8.8.8.8 (Google)")},
    {QStringLiteral("9.9.9.9"), QStringLiteral("Quad9 (9.9.9.9)"), QStringLiteral("9.9.9.9 (Quad9)")},
    {QStringLiteral("208.67.222.222"), QStringLiteral("OpenDNS (208.67.222.222)"), QStringLiteral("208.67.222.222 (OpenDNS)")},
};

namespace {
// Only the dialog's wording goes into the rows; the tile's wording is reached through tileText().
QList<ChoiceDialog::Row> rows()
{
    QList<ChoiceDialog::Row> all;
    for (const DnsDialog::Choice &choice : DnsDialog::choices)
        all.append({choice.value, choice.dialogText});
    return all;
}
} // namespace

QString DnsDialog::tileText(const QString &value)
{
    for (const Choice &choice : choices)
        if (choice.value == value)
            return choice.tileText;
    return value;
}

DnsDialog::DnsDialog(const QString &current, QWidget *parent)
    : ChoiceDialog(QCoreApplication::translate("DnsDialog", "Выбрать DNS сервер"), QStringLiteral("dnsRow"), rows(), current, parent)
{
    setObjectName(QStringLiteral("dnsDialog"));
}

QCoro::Task<std::optional<QString>> DnsDialog::ask(QWidget *parent, QString current)
{
    // The new dialog is handed over to ChoiceDialog::ask(), which schedules its deletion once it
    // has closed.
    return ChoiceDialog::ask(new DnsDialog(current, parent));
}

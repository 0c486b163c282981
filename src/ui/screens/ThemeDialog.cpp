#include "ui/screens/ThemeDialog.h"

namespace {
QList<ChoiceDialog::Row> rows()
{
    return {{QStringLiteral("system"), QStringLiteral("Как в системе")},
            {QStringLiteral("light"), QStringLiteral("Светлая")},
            {QStringLiteral("dark"), QStringLiteral("Тёмная")}};
}
} // namespace

QString ThemeDialog::text(const QString &value)
{
    for (const ChoiceDialog::Row &row : rows())
        if (row.value == value)
            return row.text;
    return rows().constFirst().text;
}

ThemeDialog::ThemeDialog(const QString &current, QWidget *parent)
    : ChoiceDialog(QStringLiteral("Тема"), QStringLiteral("themeRow"), rows(), current, parent)
{
    setObjectName(QStringLiteral("themeDialog"));
}

QCoro::Task<std::optional<QString>> ThemeDialog::ask(QWidget *parent, QString current)
{
    return ChoiceDialog::ask(new ThemeDialog(current, parent));
}

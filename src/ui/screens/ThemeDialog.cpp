/*
 * Feeds the theme choice dialog from one table of stored values and translated labels; the same
 * table turns a stored value into its text, so the two cannot differ.
 */
#include "ui/screens/ThemeDialog.h"

#include <QCoreApplication>

namespace {
// Built anew on each call, so the labels are translated at that moment.
QList<ChoiceDialog::Row> rows()
{
    return {{QStringLiteral("system"), QCoreApplication::translate("ThemeDialog", "Как в системе")},
            {QStringLiteral("light"), QCoreApplication::translate("ThemeDialog", "Светлая")},
            {QStringLiteral("dark"), QCoreApplication::translate("ThemeDialog", "Тёмная")}};
}
} // namespace

QString ThemeDialog::text(const QString &value)
{
    return textOf(rows(), value);
}

ThemeDialog::ThemeDialog(const QString &current, QWidget *parent)
    : ChoiceDialog(QCoreApplication::translate("ThemeDialog", "Тема"), QStringLiteral("themeRow"), rows(), current, parent)
{
    setObjectName(QStringLiteral("themeDialog"));
}

/*
 * Offers the interface languages as a ChoiceDialog; text() and the dialog read the same rows().
 */
#include "ui/screens/LanguageDialog.h"

namespace {
QList<ChoiceDialog::Row> rows()
{
    return {{QStringLiteral("ru"), QStringLiteral("Русский")}, {QStringLiteral("en"), QStringLiteral("English")}};
}
} // namespace

QString LanguageDialog::text(const QString &value)
{
    return textOf(rows(), value);
}

// Everything but "en" selects "ru", so an unknown or empty value still has a row; a further
// language needs this condition extended as well as rows().
LanguageDialog::LanguageDialog(const QString &current, QWidget *parent)
    : ChoiceDialog(tr("Язык"), QStringLiteral("languageRow"), rows(), current == u"en" ? current : QStringLiteral("ru"), parent)
{
    setObjectName(QStringLiteral("languageDialog"));
}

/*
 * Splits an amount into number and unit and puts it together again with the unit translated; text
 * that does not fit the pattern is returned unchanged.
 */
#include "ui/utils/TrafficText.h"

#include <QCoreApplication>
#include <QRegularExpression>

QString TrafficText::of(const QString &amount)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*([0-9]+(?:[.,][0-9]+)?)\\s*(B|KB|MB|GB|TB|KiB|MiB|GiB|TiB)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(amount);
    if (!match.hasMatch())
        return amount;
    // "KiB" and "kb" both become "KB". Only the label changes, the number is not converted: "1,5
    // gib" keeps its "1,5" and its comma.
    const QString unit = match.captured(2).toUpper().remove(u'I');
    // The macro only marks the words for translation; the lookup happens in the return below, in
    // the language of that moment.
    const char *word = unit == u"B"    ? QT_TRANSLATE_NOOP("TrafficText", "Б")
                       : unit == u"KB" ? QT_TRANSLATE_NOOP("TrafficText", "КБ")
                       : unit == u"MB" ? QT_TRANSLATE_NOOP("TrafficText", "МБ")
                       : unit == u"GB" ? QT_TRANSLATE_NOOP("TrafficText", "ГБ")
                                       : QT_TRANSLATE_NOOP("TrafficText", "ТБ");
    return match.captured(1) + u' ' + QCoreApplication::translate("TrafficText", word);
}

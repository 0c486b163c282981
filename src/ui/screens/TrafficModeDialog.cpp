/*
 * Maps the boolean traffic setting to a string value, and feeds the choice dialog and the
 * setting's text from one table of those values.
 */
#include "ui/screens/TrafficModeDialog.h"

#include <QCoreApplication>

namespace {
QList<ChoiceDialog::Row> rows()
{
    return {{QString::fromLatin1(TrafficModeDialog::systemProxy), QCoreApplication::translate("TrafficModeDialog", "Системный прокси")},
            {QString::fromLatin1(TrafficModeDialog::wholeSystem), QCoreApplication::translate("TrafficModeDialog", "Весь трафик системы")}};
}
} // namespace

// The one place where the boolean becomes a row's value: true gives "whole_system", false
// "system_proxy". Both are keys of rows(), so the lookup and the preselection find a row.
QString TrafficModeDialog::value(bool wholeSystemMode)
{
    return QString::fromLatin1(wholeSystemMode ? wholeSystem : systemProxy);
}

QString TrafficModeDialog::text(bool wholeSystemMode)
{
    return textOf(rows(), value(wholeSystemMode));
}

TrafficModeDialog::TrafficModeDialog(bool wholeSystemMode, QWidget *parent)
    : ChoiceDialog(QCoreApplication::translate("TrafficModeDialog", "Режим подключения"), QStringLiteral("trafficModeRow"),
                   rows(), value(wholeSystemMode), parent)
{
    setObjectName(QStringLiteral("trafficModeDialog"));
}

/*
 * Formats a latency through the translators installed at the moment of the call.
 */
#include "ui/utils/LatencyText.h"

#include <QCoreApplication>

QString LatencyText::of(int milliseconds)
{
    return QCoreApplication::translate("LatencyText", "%1ms").arg(milliseconds);
}

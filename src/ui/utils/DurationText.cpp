/*
 * Formats a duration as clock text, dropping part seconds and showing a negative duration as zero.
 */
#include "ui/utils/DurationText.h"

QString DurationText::clock(std::chrono::milliseconds duration)
{
    // 3725900 ms gives 3725 s: 1 hour, 62 % 60 = 2 minutes, 5 seconds.
    const qint64 total = std::max<qint64>(0, std::chrono::duration_cast<std::chrono::seconds>(duration).count());
    return QStringLiteral("%1:%2:%3")
        .arg(total / 3600, 2, 10, QLatin1Char('0'))
        .arg(total / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(total % 60, 2, 10, QLatin1Char('0'));
}

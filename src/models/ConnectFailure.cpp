/*
 * Turns the reason for a failed or ended connection into the screen's text, adding the detail for
 * the kinds that carry one.
 */
#include "models/ConnectFailure.h"

QString ConnectFailure::userText() const
{
    switch (kind) {
    case Kind::portBusy:
        // Detail "10808" gives "Порт 10808 занят другой программой".
        return QStringLiteral("Порт %1 занят другой программой").arg(detail);
    case Kind::coreMissing:
        return QStringLiteral("Не найдено ядро Xray");
    case Kind::coreStartFailed:
        return QStringLiteral("Не удалось запустить ядро Xray: ") + detail;
    case Kind::socksTimeout:
        return QStringLiteral("Ядро Xray не ответило вовремя");
    case Kind::coreExitedStarting:
        return QStringLiteral("Ядро Xray завершилось при запуске");
    case Kind::coreReported:
        return QStringLiteral("Ядро Xray сообщило об ошибке: ") + detail;
    case Kind::coreDied:
        return QStringLiteral("Ядро Xray неожиданно завершило работу");
    case Kind::proxyFailed:
        return QStringLiteral("Не удалось включить системный прокси");
    // Shares the last line with values outside the enum, so the detail is shown there too.
    case Kind::other:
        break;
    }
    return QStringLiteral("Не удалось подключиться: ") + detail;
}

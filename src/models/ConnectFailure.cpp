#include "models/ConnectFailure.h"

#include <QCoreApplication>

QString ConnectFailure::userText() const
{
    switch (kind) {
    case Kind::portBusy:
        return QCoreApplication::translate("ConnectFailure", "Порт %1 занят другой программой").arg(detail);
    case Kind::coreMissing:
        return QCoreApplication::translate("ConnectFailure", "Не найдено ядро Xray");
    case Kind::coreStartFailed:
        return QCoreApplication::translate("ConnectFailure", "Не удалось запустить ядро Xray: ") + detail;
    case Kind::socksTimeout:
        return QCoreApplication::translate("ConnectFailure", "Ядро Xray не ответило вовремя");
    case Kind::coreExitedStarting:
        return QCoreApplication::translate("ConnectFailure", "Ядро Xray завершилось при запуске");
    case Kind::coreReported:
        return QCoreApplication::translate("ConnectFailure", "Ядро Xray сообщило об ошибке: ") + detail;
    case Kind::coreDied:
        return QCoreApplication::translate("ConnectFailure", "Ядро Xray неожиданно завершило работу");
    case Kind::proxyFailed:
        return QCoreApplication::translate("ConnectFailure", "Не удалось включить системный прокси");
    case Kind::wholeSystemFailed:
        return QCoreApplication::translate("ConnectFailure", "Не удалось направить весь трафик системы через VPN");
    case Kind::other:
        break;
    }
    return QCoreApplication::translate("ConnectFailure", "Не удалось подключиться: ") + detail;
}

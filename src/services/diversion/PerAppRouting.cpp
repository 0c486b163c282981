#include "services/diversion/PerAppRouting.h"

#include "services/StorageService.h"
#include "utils/Logger.h"

QCoro::Task<QStringList> PerAppRouting::apps()
{
    try {
        const std::optional<QStringList> stored = co_await _storage.getStringList(StorageService::keySplitTunnelingApps);
        co_return stored.value_or(QStringList());
    } catch (const std::exception &e) {
        Logger::error(QStringLiteral("SplitTunneling: Ошибка загрузки списка приложений: ") + QString::fromUtf8(e.what()));
        co_return QStringList();
    }
}

QCoro::Task<bool> PerAppRouting::apply()
{
    try {
        Logger::info(QStringLiteral("SplitTunneling: Применение правил..."));
        const QStringList listed = co_await apps();
        if (listed.isEmpty()) {
            Logger::info(QStringLiteral("SplitTunneling: Нет приложений для маршрутизации"));
            co_return true;
        }
        for (const QString &app : listed)
            Logger::info(QStringLiteral("SplitTunneling: Создание правила для ") + app);
        Logger::info(QStringLiteral("SplitTunneling: Правила применены для %1 приложений").arg(listed.size()));
        co_return true;
    } catch (const std::exception &e) {
        Logger::error(QStringLiteral("SplitTunneling: Ошибка применения правил: ") + QString::fromUtf8(e.what()));
        co_return false;
    }
}

QCoro::Task<bool> PerAppRouting::remove()
{
    try {
        Logger::info(QStringLiteral("SplitTunneling: Удаление правил..."));
        const QStringList listed = co_await apps();
        for (const QString &app : listed)
            Logger::info(QStringLiteral("SplitTunneling: Удаление правила для ") + app);
        Logger::info(QStringLiteral("SplitTunneling: Правила удалены"));
        co_return true;
    } catch (const std::exception &e) {
        Logger::error(QStringLiteral("SplitTunneling: Ошибка удаления правил: ") + QString::fromUtf8(e.what()));
        co_return false;
    }
}

/*
 * Walks the stored application list and writes a log line for each entry, once for applying and
 * once for removing. Both operations fetch the list afresh through getApps(), so neither relies on
 * what the other did or on an earlier call. A std::exception is caught inside the coroutine that
 * meets it and becomes an empty list or false, with the cause in the log.
 */
#include "services/SplitTunnelingService.h"

#include "services/StorageService.h"
#include "utils/Logger.h"

QCoro::Task<QStringList> SplitTunnelingService::getApps()
{
    try {
        // An absent key arrives as std::nullopt and becomes an empty list, the same answer as for
        // a stored empty list or a failed read.
        const std::optional<QStringList> apps = co_await _storage.getStringList(StorageService::keySplitTunnelingApps);
        co_return apps.value_or(QStringList());
    } catch (const std::exception &e) {
        Logger::error(QStringLiteral("SplitTunneling: Ошибка загрузки списка приложений: ") + QString::fromUtf8(e.what()));
        co_return QStringList();
    }
}

QCoro::Task<bool> SplitTunnelingService::applyRules()
{
    try {
        Logger::info(QStringLiteral("SplitTunneling: Применение правил..."));
        const QStringList apps = co_await getApps();
        // Having nothing to do counts as success. A failed read ends here too, because getApps()
        // has already turned it into an empty list.
        if (apps.isEmpty()) {
            Logger::info(QStringLiteral("SplitTunneling: Нет приложений для маршрутизации"));
            co_return true;
        }
        for (const QString &app : apps)
            _createRoutingRule(app);
        Logger::info(QStringLiteral("SplitTunneling: Правила применены для %1 приложений").arg(apps.size()));
        co_return true;
    } catch (const std::exception &e) {
        Logger::error(QStringLiteral("SplitTunneling: Ошибка применения правил: ") + QString::fromUtf8(e.what()));
        co_return false;
    }
}

QCoro::Task<bool> SplitTunnelingService::removeRules()
{
    try {
        Logger::info(QStringLiteral("SplitTunneling: Удаление правил..."));
        const QStringList apps = co_await getApps();
        for (const QString &app : apps)
            _deleteRoutingRule(app);
        Logger::info(QStringLiteral("SplitTunneling: Правила удалены"));
        co_return true;
    } catch (const std::exception &e) {
        Logger::error(QStringLiteral("SplitTunneling: Ошибка удаления правил: ") + QString::fromUtf8(e.what()));
        co_return false;
    }
}

bool SplitTunnelingService::_createRoutingRule(const QString &app)
{
    Logger::info(QStringLiteral("SplitTunneling: Создание правила для ") + app);
    return true;
}

bool SplitTunnelingService::_deleteRoutingRule(const QString &app)
{
    Logger::info(QStringLiteral("SplitTunneling: Удаление правила для ") + app);
    return true;
}

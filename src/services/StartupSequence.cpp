/*
 * Awaits the supplied steps one after another and reports which application was started. Steps
 * before the try block pass their exceptions to the caller without a log line from here. From the
 * update check on, a std::exception is logged first and then rethrown.
 */
#include "services/StartupSequence.h"

#include "utils/LogCategories.h"
#include "utils/Logger.h"

QCoro::Task<StartupSequence::Outcome> StartupSequence::run(Steps steps)
{
    Logger::info(QStringLiteral("GeodataManager: Not Android, skipping initialization"));
    co_await steps.cleanupOrphanedCore();
    co_await steps.initDeviceId();
    qCInfo(lcStartup) << "device identifier ready";
    steps.showWindow();
    steps.installErrorHooks();
    try {
        const UpdateCheckResult update = co_await steps.checkForUpdate();
        // Both parts are needed: a forceUpdate status without info has nothing to pass on, so the
        // start continues with the storage.
        if (update.status == UpdateStatus::forceUpdate && update.info) {
            steps.runForceUpdateApp(*update.info);
            co_return Outcome::forceUpdate;
        }
        co_await steps.openStorage();
        steps.buildServices();
        qCInfo(lcStartup) << "services ready, starting the application root";
        steps.runRoot();
    } catch (const std::exception &e) {
        qCCritical(lcStartup).noquote() << "Failed to initialize services:" << e.what();
        throw;
    }
    co_return Outcome::root;
}

#pragma once

#include <QLoggingCategory>

// The console diagnostic channels, one per service. Development builds print them;
// release builds filter them out entirely (see LogCategories::configure).
Q_DECLARE_LOGGING_CATEGORY(lcServerModel)
Q_DECLARE_LOGGING_CATEGORY(lcSubscription)
Q_DECLARE_LOGGING_CATEGORY(lcBuiltinServers)
Q_DECLARE_LOGGING_CATEGORY(lcStartup)
Q_DECLARE_LOGGING_CATEGORY(lcStorage)
Q_DECLARE_LOGGING_CATEGORY(lcSettings)
Q_DECLARE_LOGGING_CATEGORY(lcXray)
Q_DECLARE_LOGGING_CATEGORY(lcApi)
Q_DECLARE_LOGGING_CATEGORY(lcAuth)
Q_DECLARE_LOGGING_CATEGORY(lcMonitor)
Q_DECLARE_LOGGING_CATEGORY(lcServers)
Q_DECLARE_LOGGING_CATEGORY(lcUpdate)
Q_DECLARE_LOGGING_CATEGORY(lcUi)

class LogCategories
{
public:
    // Called once at start-up, before any other output.
    static void configure();
};

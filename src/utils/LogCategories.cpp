/*
 * Defines the logging categories declared in the header and, in builds with NDEBUG, silences them
 * through one filter rule.
 */
#include "utils/LogCategories.h"

Q_LOGGING_CATEGORY(lcServerModel, "vexlora.servermodel")
Q_LOGGING_CATEGORY(lcSubscription, "vexlora.subscription")
Q_LOGGING_CATEGORY(lcBuiltinServers, "vexlora.builtinservers")
Q_LOGGING_CATEGORY(lcStartup, "vexlora.startup")
Q_LOGGING_CATEGORY(lcStorage, "vexlora.storage")
Q_LOGGING_CATEGORY(lcSettings, "vexlora.settings")
Q_LOGGING_CATEGORY(lcXray, "vexlora.xray")
Q_LOGGING_CATEGORY(lcApi, "vexlora.api")
Q_LOGGING_CATEGORY(lcAuth, "vexlora.auth")
Q_LOGGING_CATEGORY(lcMonitor, "vexlora.monitor")
Q_LOGGING_CATEGORY(lcServers, "vexlora.servers")
Q_LOGGING_CATEGORY(lcUpdate, "vexlora.update")
Q_LOGGING_CATEGORY(lcUi, "vexlora.ui")

namespace {
#ifdef NDEBUG
constexpr bool consoleEnabled = false;
#else
constexpr bool consoleEnabled = true;
#endif
} // namespace

void LogCategories::configure()
{
    // The wildcard works on the shared "vexlora." prefix, so a category named outside it would
    // keep printing. With NDEBUG undefined no rule is set here.
    if constexpr (!consoleEnabled)
        QLoggingCategory::setFilterRules(QStringLiteral("vexlora.*=false"));
}

#include "utils/FrameworkErrorHook.h"

#include <cstdio>

#include <QtGlobal>

#include "utils/LogCategories.h"

namespace {
QtMessageHandler previousHandler = nullptr;

void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Qt 6.4 warns on every HTTP/2 request that cannot be cached (the statistics queries).
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QNetworkReplyImpl: backend error: caching was enabled")))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
    else
        fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    const bool ours = context.category && qstrncmp(context.category, "vexlora.", 8) == 0;
    if (!ours && (type == QtCriticalMsg || type == QtFatalMsg))
        qCCritical(lcUi).noquote() << "framework error:" << message;
}
} // namespace

void FrameworkErrorHook::install()
{
    if (!previousHandler)
        previousHandler = qInstallMessageHandler(handle);
}

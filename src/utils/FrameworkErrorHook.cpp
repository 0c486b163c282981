#include "utils/FrameworkErrorHook.h"

#include <cstdio>

#include <QtGlobal>

#include "utils/LogCategories.h"

namespace {
QtMessageHandler previousHandler = nullptr;

void forward(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (previousHandler)
        previousHandler(type, context, message);
    else
        fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Qt 6.4 complains twice on every HTTP/2 request that cannot be cached (the statistics
    // queries, once a second while connected): noise, not errors.
    if (message.startsWith(QLatin1String("QNetworkReplyImpl: backend error: caching was enabled"))
        || message.startsWith(QLatin1String("setCachingEnabled:")))
        return;
    forward(type, context, message);
    const bool ours = context.category && qstrncmp(context.category, "vexlora.", 8) == 0;
    // Written straight to the next handler: Qt sends messages logged inside a handler to
    // stderr only.
    if (!ours && (type == QtCriticalMsg || type == QtFatalMsg) && lcUi().isCriticalEnabled()) {
        const QMessageLogContext own(context.file, context.line, context.function, lcUi().categoryName());
        forward(QtCriticalMsg, own, QStringLiteral("framework error: ") + message);
    }
}
} // namespace

void FrameworkErrorHook::install()
{
    if (!previousHandler)
        previousHandler = qInstallMessageHandler(handle);
}

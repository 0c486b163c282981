/*
 * Puts a single time limit and a size limit on a GET, and ends replies and managers without
 * deleting them inside their own signals. get() starts the request, arms both limits and waits;
 * abortAtDeadline() and retire() post their aborts to the event loop.
 */
#include "utils/TimedGet.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QMetaObject>
#include <QTimer>

#include "utils/AnswerLimit.h"

QCoro::Task<TimedGet::Result> TimedGet::get(QNetworkAccessManager *manager, QNetworkRequest request,
                                            std::chrono::milliseconds timeout, qint64 maxBytes)
{
    // The deleter defers because this coroutine may be resumed from within the reply's finished()
    // signal.
    Result result{Reply(manager->get(request), [](QNetworkReply *r) { r->deleteLater(); }), false, false};
    AnswerLimit::watch(result.reply.get(), maxBytes, &result.tooLarge);
    QTimer deadline;
    deadline.setSingleShot(true);
    abortAtDeadline(deadline, result.reply.get(), &result.timedOut);
    deadline.start(timeout);
    co_await result.reply.get();
    deadline.stop();
    co_return result;
}

void TimedGet::abortAtDeadline(QTimer &deadline, QNetworkReply *reply, bool *timedOut)
{
    // With `reply` as context, both the connection and the posted call lapse if the reply is
    // destroyed first.
    QObject::connect(&deadline, &QTimer::timeout, reply, [reply, timedOut] {
        QMetaObject::invokeMethod(
            reply,
            [reply, timedOut] {
                // Finished meanwhile: its waiter may be gone, and `timedOut` with it.
                if (!reply->isRunning())
                    return;
                *timedOut = true;
                reply->abort();
            },
            Qt::QueuedConnection);
    });
}

bool TimedGet::transportFailed(const QNetworkReply &reply)
{
    // A 404 has a status and a content error, so it does not count as failed.
    return !reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()
        || (reply.error() != QNetworkReply::NoError && reply.error() < QNetworkReply::ContentAccessDenied);
}

void TimedGet::retire(std::unique_ptr<QNetworkAccessManager> manager)
{
    if (!manager)
        return;
    // The aborts are posted before the manager's deletion, so they run first, while the replies it
    // owns still exist.
    for (QNetworkReply *reply : manager->findChildren<QNetworkReply *>())
        QMetaObject::invokeMethod(
            reply,
            [reply] {
                if (reply->isRunning())
                    reply->abort();
            },
            Qt::QueuedConnection);
    manager.release()->deleteLater();
}

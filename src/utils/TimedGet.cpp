/*
 * Awaits a GET while a single timer, started once and not restarted by arriving data, bounds the
 * whole exchange.
 */
#include "utils/TimedGet.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QTimer>

#include "utils/AnswerLimit.h"

QCoro::Task<TimedGet::Result> TimedGet::get(QNetworkAccessManager *manager, QNetworkRequest request,
                                            std::chrono::milliseconds timeout, qint64 maxBytes)
{
    Result result{Reply(manager->get(request), [](QNetworkReply *r) { r->deleteLater(); }), false, false};
    AnswerLimit::watch(result.reply.get(), maxBytes, &result.tooLarge);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, result.reply.get(), [&result, r = result.reply.get()] {
        result.timedOut = true;
        r->abort();
    });
    deadline.start(timeout);
    co_await result.reply.get();
    deadline.stop();
    co_return result;
}

bool TimedGet::transportFailed(const QNetworkReply &reply)
{
    // A 404 has a status and ContentNotFoundError, which sorts above ContentAccessDenied, so it
    // counts as an answer; a missing status counts as a failure whatever the error.
    return !reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()
        || (reply.error() != QNetworkReply::NoError && reply.error() < QNetworkReply::ContentAccessDenied);
}

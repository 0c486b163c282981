#include "utils/TimedGet.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QTimer>

QCoro::Task<TimedGet::Result> TimedGet::get(QNetworkAccessManager *manager, QNetworkRequest request,
                                            std::chrono::milliseconds timeout)
{
    Result result{Reply(manager->get(request), [](QNetworkReply *r) { r->deleteLater(); }), false};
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
    return !reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()
        || (reply.error() != QNetworkReply::NoError && reply.error() < QNetworkReply::ContentAccessDenied);
}

/*
 * Aborts a network reply once its declared or received size passes a limit; exactly the limit is
 * still accepted.
 */
#include "utils/AnswerLimit.h"

#include <QNetworkReply>
#include <QNetworkRequest>

void AnswerLimit::watch(QNetworkReply *reply, qint64 maxBytes, bool *exceeded)
{
    // The flag is set before abort(), which emits finished(), so handlers of that signal already
    // see the reason.
    const auto stop = [reply, exceeded] {
        *exceeded = true;
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes, stop] {
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        if (declared.isValid() && declared.toLongLong() > maxBytes)
            stop();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [maxBytes, stop](qint64 received, qint64) {
        if (received > maxBytes)
            stop();
    });
}

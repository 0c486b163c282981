/*
 * Resolves a host name by suspending on a timer that the lookup's callback starts, within the
 * given time limit.
 */
#include "utils/HostLookup.h"

#include <QHostInfo>
#include <QTimer>

#include "utils/SignalWait.h"

QCoro::Task<QHostAddress> HostLookup::first(QString host, std::chrono::milliseconds timeout)
{
    if (const QHostAddress literal(host); !literal.isNull())
        co_return literal;
    QList<QHostAddress> found;
    QTimer answered; // also the context of the lookup's answer: gone with this frame
    answered.setSingleShot(true);
    QHostInfo::lookupHost(host, &answered, [&found, &answered](const QHostInfo &info) {
        found = info.addresses();
        // The zero timer fires on a later turn of the event loop, when `found` is already filled.
        answered.start(0);
    });
    co_await SignalWait(&answered, &QTimer::timeout, timeout);
    for (const QHostAddress &address : std::as_const(found)) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            co_return address;
    }
    // Reached without an IPv4 address; after a timeout `found` is still empty.
    co_return found.isEmpty() ? QHostAddress() : found.first();
}

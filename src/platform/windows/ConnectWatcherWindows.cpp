#include "platform/ConnectWatcher.h"

#include <winsock2.h>

#include <unordered_map>
#include <vector>

#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include "platform/ConnectAttempt.h"

// Qt's Windows event dispatcher selects each socket's events on its own window message,
// so a notifier per socket costs no more per event than a set would. A refused attempt's
// event can go missing (Wine reports none), so a sweep also asks every pending socket at
// once, every few milliseconds, while any is pending.
struct ConnectWatcher::Private
{
    struct Watched
    {
        qintptr socket = -1;
        std::vector<QSocketNotifier *> notifiers;
    };
    std::unordered_map<quint64, Watched> watched;
    QTimer sweep;
};

ConnectWatcher::ConnectWatcher()
    : _d(new Private)
{
    _d->sweep.setInterval(10);
    connect(&_d->sweep, &QTimer::timeout, this, [this] {
        std::vector<WSAPOLLFD> sockets;
        std::vector<quint64> keys;
        for (const auto &[key, watched] : _d->watched) {
            sockets.push_back({SOCKET(watched.socket), POLLWRNORM, 0});
            keys.push_back(key);
        }
        if (sockets.empty() || ::WSAPoll(sockets.data(), ULONG(sockets.size()), 0) <= 0)
            return;
        const QPointer<ConnectWatcher> self(this);
        for (size_t i = 0; i < sockets.size(); ++i) {
            if (sockets[i].revents == 0 || !_d->watched.contains(keys[i]))
                continue;
            forget(qintptr(sockets[i].fd), keys[i]);
            emit ready(keys[i], false);
            if (!self)
                return;
        }
    });
}

ConnectWatcher::~ConnectWatcher()
{
    delete _d;
}

void ConnectWatcher::watch(qintptr socket, quint64 key)
{
    Private::Watched &watched = _d->watched[key];
    watched.socket = socket;
    for (const QSocketNotifier::Type type : ConnectAttempt::outcomeNotifiers()) {
        auto *notifier = new QSocketNotifier(socket, type, this);
        connect(notifier, &QSocketNotifier::activated, this, [this, socket, key] {
            forget(socket, key);
            emit ready(key, false);
        });
        watched.notifiers.push_back(notifier);
    }
    if (!_d->sweep.isActive())
        _d->sweep.start();
}

void ConnectWatcher::forget(qintptr, quint64 key)
{
    const auto found = _d->watched.find(key);
    if (found == _d->watched.end())
        return;
    // The notifier may be the one whose signal runs now: it goes on a later turn.
    for (QSocketNotifier *notifier : found->second.notifiers) {
        notifier->setEnabled(false);
        notifier->deleteLater();
    }
    _d->watched.erase(found);
    if (_d->watched.empty())
        _d->sweep.stop();
}

#include "platform/ConnectWatcher.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <vector>

#include <QPointer>
#include <QSocketNotifier>

struct ConnectWatcher::Private
{
    int epoll = -1;
    QSocketNotifier *notifier = nullptr;
};

ConnectWatcher::ConnectWatcher()
    : _d(new Private)
{
    _d->epoll = ::epoll_create1(EPOLL_CLOEXEC);
    if (_d->epoll < 0)
        return;
    _d->notifier = new QSocketNotifier(_d->epoll, QSocketNotifier::Read, this);
    connect(_d->notifier, &QSocketNotifier::activated, this, [this] {
        // Every ready socket at once, before any of them is handled: a handler may forget
        // another socket.
        std::vector<std::pair<quint64, bool>> keys;
        std::array<epoll_event, 256> events{};
        for (;;) {
            const int count = ::epoll_wait(_d->epoll, events.data(), int(events.size()), 0);
            for (int i = 0; i < count; ++i) {
                // By value: the kernel's structure is packed, its members unaligned.
                const quint64 key = events[size_t(i)].data.u64;
                const bool connected = events[size_t(i)].events == EPOLLOUT; // writable, no error or hang-up
                keys.emplace_back(key, connected);
            }
            if (count < int(events.size()))
                break;
        }
        const QPointer<ConnectWatcher> self(this);
        for (const auto &[key, connected] : keys) {
            emit ready(key, connected);
            if (!self)
                return;
        }
    });
}

ConnectWatcher::~ConnectWatcher()
{
    if (_d->epoll >= 0)
        ::close(_d->epoll);
    delete _d;
}

void ConnectWatcher::watch(qintptr socket, quint64 key)
{
    // One-shot: once it has reported, the socket stays in the set, silent, until it closes.
    epoll_event event{};
    event.events = EPOLLOUT | EPOLLONESHOT;
    event.data.u64 = key;
    const bool watched = _d->epoll >= 0
        && (::epoll_ctl(_d->epoll, EPOLL_CTL_ADD, int(socket), &event) == 0
            || (errno == EEXIST && ::epoll_ctl(_d->epoll, EPOLL_CTL_MOD, int(socket), &event) == 0));
    if (!watched)
        QMetaObject::invokeMethod(this, [this, key] { emit ready(key, false); }, Qt::QueuedConnection);
}

void ConnectWatcher::forget(qintptr socket, quint64)
{
    if (_d->epoll >= 0)
        ::epoll_ctl(_d->epoll, EPOLL_CTL_DEL, int(socket), nullptr);
}

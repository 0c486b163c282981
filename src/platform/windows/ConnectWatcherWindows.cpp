#include "platform/ConnectWatcher.h"

#include <unordered_map>
#include <vector>

#include <QSocketNotifier>

#include "platform/ConnectAttempt.h"

// Qt's Windows event dispatcher selects each socket's events on its own window message,
// so a notifier per socket costs no more per event than a set would.
struct ConnectWatcher::Private
{
    std::unordered_map<quint64, std::vector<QSocketNotifier *>> notifiers;
};

ConnectWatcher::ConnectWatcher()
    : _d(new Private)
{
}

ConnectWatcher::~ConnectWatcher()
{
    delete _d;
}

void ConnectWatcher::watch(qintptr socket, quint64 key)
{
    std::vector<QSocketNotifier *> &notifiers = _d->notifiers[key];
    for (const QSocketNotifier::Type type : ConnectAttempt::outcomeNotifiers()) {
        auto *notifier = new QSocketNotifier(socket, type, this);
        connect(notifier, &QSocketNotifier::activated, this, [this, socket, key] {
            forget(socket, key);
            emit ready(key, false);
        });
        notifiers.push_back(notifier);
    }
}

void ConnectWatcher::forget(qintptr, quint64 key)
{
    const auto found = _d->notifiers.find(key);
    if (found == _d->notifiers.end())
        return;
    // The notifier may be the one whose signal runs now: it goes on a later turn.
    for (QSocketNotifier *notifier : found->second) {
        notifier->setEnabled(false);
        notifier->deleteLater();
    }
    _d->notifiers.erase(found);
}

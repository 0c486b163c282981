/*
 * Turns system signals into the events that SystemEvents offers. install() subscribes to logind
 * and starts the network watch; after that, onPrepareForSleep() runs on each sleep signal and
 * emits resumed() on waking.
 */
#include "platform/linux/LinuxSystemEvents.h"

#include <QDBusConnection>

#include "utils/Logger.h"

bool LinuxSystemEvents::install()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    const bool sleep = bus.isConnected()
        && bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                       QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                       SLOT(onPrepareForSleep(bool)));
    if (!sleep)
        Logger::warning(QStringLiteral("System events: logind is out of reach; a resume goes unnoticed"));
    // Started even when logind is out of reach, so one missing source does not cost the other.
    const bool network = watchNetworkInformation();
    return sleep && network;
}

void LinuxSystemEvents::onPrepareForSleep(bool sleeping)
{
    if (sleeping)
        return;
    Logger::info(QStringLiteral("System events: resumed from sleep"));
    emit resumed();
}

#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>

// A private bus that stands in for the system bus (its address in DBUS_SYSTEM_BUS_ADDRESS,
// set before anything connects to the system bus), with logind's name on it and its
// PrepareForSleep signal on demand.
class FakeLogind
{
public:
    ~FakeLogind()
    {
        QDBusConnection::disconnectFromBus(QString::fromLatin1(connectionName));
        _daemon.terminate();
        _daemon.waitForFinished();
    }

    bool start()
    {
        _daemon.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                       QStringLiteral("--print-address")});
        if (!_daemon.waitForStarted() || !_daemon.waitForReadyRead(5000))
            return false;
        const QByteArray address = _daemon.readLine().trimmed();
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);
        QDBusConnection bus = QDBusConnection::connectToBus(QString::fromUtf8(address), QString::fromLatin1(connectionName));
        return bus.isConnected() && bus.registerService(QStringLiteral("org.freedesktop.login1"));
    }

    bool prepareForSleep(bool sleeping)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                         QStringLiteral("org.freedesktop.login1.Manager"),
                                                         QStringLiteral("PrepareForSleep"));
        signal << sleeping;
        return QDBusConnection(QString::fromLatin1(connectionName)).send(signal);
    }

private:
    static constexpr const char *connectionName = "fake-logind";
    QProcess _daemon;
};

/*
 * Asks the helper service on the system bus to do the protection work and hands back its answers
 * as coroutines. The operations name a D-Bus method and pass its arguments to call, which sends
 * the message and folds the answer into a Reply; state sends its own message, as its answer is a
 * map. The constructor relays the service's Changed signal and the loss of its bus name.
 */
#include "platform/linux/LinuxProtectionHelper.h"

#include <QCoroDBusPendingCall>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QPointer>

namespace {
const QString service = QStringLiteral("org.vexlora.Helper1");
const QString path = QStringLiteral("/org/vexlora/Helper1");
const QString interface = QStringLiteral("org.vexlora.Helper1");
// A call may wait for the user to type a password into polkit's prompt.
constexpr int callTimeoutMs = 130000;
} // namespace

LinuxProtectionHelper::LinuxProtectionHelper(QObject *parent)
    : ProtectionHelper(parent)
    , _bus(QDBusConnection::systemBus())
{
    // Without a bus nothing is subscribed; isAvailable then answers false and call reports an
    // error.
    if (!_bus.isConnected())
        return;
    _bus.connect(service, path, interface, QStringLiteral("Changed"), this, SIGNAL(changed()));
    auto *watcher = new QDBusServiceWatcher(service, _bus, QDBusServiceWatcher::WatchForUnregistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this, &ProtectionHelper::vanished);
}

bool LinuxProtectionHelper::isAvailable() const
{
    if (!_bus.isConnected() || !_bus.interface())
        return false;
    // A helper that is not running still counts when the bus can start it on demand. A failed
    // query gives an empty list, hence false.
    return isRunning() || _bus.interface()->activatableServiceNames().value().contains(service);
}

bool LinuxProtectionHelper::isRunning() const
{
    return _bus.isConnected() && _bus.interface() && _bus.interface()->isServiceRegistered(service).value();
}

QCoro::Task<ProtectionHelper::Reply> LinuxProtectionHelper::call(QString method, QVariantList arguments)
{
    Reply reply;
    if (!_bus.isConnected()) {
        reply.error = QStringLiteral("no system bus");
        co_return reply;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    // Lets the service have polkit ask the user, which is what the 130 seconds of callTimeoutMs
    // leave room for.
    message.setInteractiveAuthorizationAllowed(true);
    const QPointer<LinuxProtectionHelper> self(this);
    const QDBusMessage answer = co_await _bus.asyncCall(message, callTimeoutMs);
    if (answer.type() == QDBusMessage::ErrorMessage) {
        reply.error = answer.errorMessage().isEmpty() ? answer.errorName() : answer.errorMessage();
        // A timeout also arrives as an error message.
        // org.freedesktop.PolicyKit1.Error.NotAuthorized sets refused,
        // org.freedesktop.DBus.Error.AccessDenied does not.
        reply.refused = answer.errorName().endsWith(QLatin1String(".NotAuthorized"));
        co_return reply;
    }
    reply.ok = true;
    if (!answer.arguments().isEmpty()) {
        const QVariant value = answer.arguments().first();
        // true becomes 1 and false 0; a value that does not convert to a number gives 0.
        reply.value = value.typeId() == QMetaType::Bool ? uint(value.toBool()) : value.toUInt();
    }
    co_return reply;
}

QCoro::Task<ProtectionHelper::Reply> LinuxProtectionHelper::startCore(QByteArray config, bool block, bool lanAccess)
{
    // The config travels as a D-Bus string, not a byte array, so it has to be UTF-8.
    return call(QStringLiteral("StartCore"), {QString::fromUtf8(config), block, lanAccess});
}

QCoro::Task<ProtectionHelper::Reply> LinuxProtectionHelper::stopCore(bool keepBlock)
{
    return call(QStringLiteral("StopCore"), {keepBlock});
}

QCoro::Task<ProtectionHelper::Reply> LinuxProtectionHelper::divert()
{
    return call(QStringLiteral("Divert"), {});
}

QCoro::Task<ProtectionHelper::Reply> LinuxProtectionHelper::undivert()
{
    return call(QStringLiteral("Undivert"), {});
}

QCoro::Task<ProtectionHelper::Reply> LinuxProtectionHelper::verify()
{
    return call(QStringLiteral("Verify"), {});
}

QCoro::Task<ProtectionHelper::Reply> LinuxProtectionHelper::block(bool lanAccess)
{
    return call(QStringLiteral("Block"), {lanAccess});
}

QCoro::Task<ProtectionHelper::Reply> LinuxProtectionHelper::unblock()
{
    return call(QStringLiteral("Unblock"), {});
}

QCoro::Task<ProtectionHelper::Reply> LinuxProtectionHelper::restore()
{
    return call(QStringLiteral("Restore"), {});
}

QCoro::Task<std::optional<ProtectionHelper::State>> LinuxProtectionHelper::state(bool start)
{
    // A method call would make the bus start the helper, so with start false an absent helper is
    // answered for with a default State.
    if (!start && !isRunning())
        co_return State{};
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("State"));
    const QDBusMessage answer = co_await _bus.asyncCall(message, 10000);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
        co_return std::nullopt;
    // The map arrives as a QDBusArgument still to be decoded, hence qdbus_cast; a key it lacks
    // reads as false, 0 or an empty string.
    const QVariantMap map = qdbus_cast<QVariantMap>(answer.arguments().first());
    State state;
    state.blocked = map.value(QStringLiteral("blocked")).toBool();
    state.diverted = map.value(QStringLiteral("diverted")).toBool();
    state.coreRunning = map.value(QStringLiteral("coreRunning")).toBool();
    state.corePid = map.value(QStringLiteral("corePid")).toUInt();
    state.coreFailure = map.value(QStringLiteral("coreFailure")).toString();
    co_return state;
}

/*
 * Puts one blocking question to polkit over D-Bus and turns the answer into a yes or no. The
 * sender's bus name is wrapped in a Subject, whose stream operators give it the wire form polkit
 * expects, and the reply's structure is read back field by field. A missing or malformed answer
 * never counts as a yes: it becomes an error name and text for the caller to pass on.
 */
#include "helper/Authority.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QVariantMap>

namespace {
struct Subject
{
    QString kind;
    QVariantMap details;
};

// The order is the wire format: a structure of a string and a map of variants.
QDBusArgument &operator<<(QDBusArgument &argument, const Subject &subject)
{
    argument.beginStructure();
    argument << subject.kind << subject.details;
    argument.endStructure();
    return argument;
}

// Not used by the call itself, but qDBusRegisterMetaType needs both directions.
const QDBusArgument &operator>>(const QDBusArgument &argument, Subject &subject)
{
    argument.beginStructure();
    argument >> subject.kind >> subject.details;
    argument.endStructure();
    return argument;
}

using Details = QMap<QString, QString>;
} // namespace

Q_DECLARE_METATYPE(Subject)

bool Authority::check(const QString &sender, QString *errorName, QString *error)
{
    // Runs once, on the first check; without it QtDBus could not marshal the two types sent below.
    static const bool registered = [] {
        qDBusRegisterMetaType<Subject>();
        qDBusRegisterMetaType<Details>();
        return true;
    }();
    Q_UNUSED(registered);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.PolicyKit1"), QStringLiteral("/org/freedesktop/PolicyKit1/Authority"),
        QStringLiteral("org.freedesktop.PolicyKit1.Authority"), QStringLiteral("CheckAuthorization"));
    const Subject subject{QStringLiteral("system-bus-name"), {{QStringLiteral("name"), sender}}};
    constexpr uint allowUserInteraction = 1;
    call << QVariant::fromValue(subject) << QString::fromLatin1(action) << QVariant::fromValue(Details())
         << allowUserInteraction << QString();
    // A password prompt may take a while.
    const QDBusMessage reply = _bus.call(call, QDBus::Block, 120000);
    // A timeout or D-Bus error arrives as an error message, not a reply, and is told apart from a
    // refusal.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        *errorName = QStringLiteral("org.vexlora.Helper1.Error.Failed");
        *error = QStringLiteral("polkit did not answer: ") + reply.errorMessage();
        return false;
    }
    const QDBusArgument result = reply.arguments().first().value<QDBusArgument>();
    bool authorized = false;
    bool challenge = false;
    Details details;
    result.beginStructure();
    // Must be read in the order polkit writes: two booleans, then the string map.
    result >> authorized >> challenge >> details;
    result.endStructure();
    if (!authorized) {
        *errorName = QStringLiteral("org.vexlora.Helper1.Error.NotAuthorized");
        *error = challenge ? QStringLiteral("not authorised (authentication required)") : QStringLiteral("not authorised");
    }
    return authorized;
}

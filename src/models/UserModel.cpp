#include "models/UserModel.h"

#include <QRegularExpression>

#include "utils/FormatError.h"
#include "utils/JsonFields.h"
#include "utils/SecretText.h"

QDateTime UserModel::parseDateTime(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[Tt ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?)?\s*(?:([Zz])|([+-])(\d{2}):?(\d{2}))?$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return {};
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const bool hasTime = m.hasCaptured(4);
    const int hour = hasTime ? m.captured(4).toInt() : 0;
    const int minute = hasTime ? m.captured(5).toInt() : 0;
    const int second = m.hasCaptured(6) ? m.captured(6).toInt() : 0;
    const int millisecond = m.hasCaptured(7) ? m.captured(7).left(3).leftJustified(3, u'0').toInt() : 0;
    const QTime time(hour, minute, second, millisecond);
    if (!date.isValid() || !time.isValid())
        return {};

    if (m.hasCaptured(8))
        return QDateTime(date, time, Qt::UTC);
    if (m.hasCaptured(9)) {
        const int hours = m.captured(10).toInt();
        const int minutes = m.captured(11).toInt();
        if (hours > 23 || minutes > 59)
            return {};
        const int offset = (m.captured(9) == u"-" ? -1 : 1) * (hours * 3600 + minutes * 60);
        return QDateTime(date, time, Qt::OffsetFromUTC, offset).toUTC();
    }
    return QDateTime(date, time);
}

QString UserModel::formatDateTime(const QDateTime &value)
{
    const QString text = value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    return value.timeSpec() == Qt::UTC ? text + u'Z' : text;
}

UserModel UserModel::fromJson(const Json &object)
{
    JsonFields::requireObject(object, "a user");
    Fields f;
    f.shortUuid = JsonFields::string(object, "shortUuid", {});
    f.daysLeft = JsonFields::integer(object, "daysLeft", 0);
    f.trafficUsed = JsonFields::string(object, "trafficUsed", QStringLiteral("0 B"));
    f.trafficLimit = JsonFields::string(object, "trafficLimit", QStringLiteral("Unlimited"));
    f.lifetimeTrafficUsed = JsonFields::string(object, "lifetimeTrafficUsed", QStringLiteral("0 B"));
    f.lifetimeTrafficUsedBytes = JsonFields::string(object, "lifetimeTrafficUsedBytes", QStringLiteral("0"));
    f.trafficLimitBytes = JsonFields::string(object, "trafficLimitBytes", QStringLiteral("0"));
    f.trafficUsedBytes = JsonFields::string(object, "trafficUsedBytes", QStringLiteral("0"));
    f.username = JsonFields::string(object, "username", {});
    if (const auto expiresAt = JsonFields::optionalString(object, "expiresAt")) {
        f.expiresAt = parseDateTime(*expiresAt);
        if (!f.expiresAt.isValid())
            throw FormatError(QStringLiteral("\"expiresAt\" is not a valid date: ") + *expiresAt);
    } else {
        f.expiresAt = QDateTime::currentDateTime();
    }
    f.isActive = JsonFields::boolean(object, "isActive", false);
    f.userStatus = JsonFields::string(object, "userStatus", QStringLiteral("UNKNOWN"));
    f.trafficLimitStrategy = JsonFields::string(object, "trafficLimitStrategy", QStringLiteral("MONTHLY"));
    return UserModel(std::move(f));
}

Json UserModel::toJson() const
{
    Json object = Json::object();
    object["shortUuid"] = JsonFields::toStd(d.shortUuid);
    object["daysLeft"] = d.daysLeft;
    object["trafficUsed"] = JsonFields::toStd(d.trafficUsed);
    object["trafficLimit"] = JsonFields::toStd(d.trafficLimit);
    object["lifetimeTrafficUsed"] = JsonFields::toStd(d.lifetimeTrafficUsed);
    object["lifetimeTrafficUsedBytes"] = JsonFields::toStd(d.lifetimeTrafficUsedBytes);
    object["trafficLimitBytes"] = JsonFields::toStd(d.trafficLimitBytes);
    object["trafficUsedBytes"] = JsonFields::toStd(d.trafficUsedBytes);
    object["username"] = JsonFields::toStd(d.username);
    object["expiresAt"] = JsonFields::toStd(formatDateTime(d.expiresAt));
    object["isActive"] = d.isActive;
    object["userStatus"] = JsonFields::toStd(d.userStatus);
    object["trafficLimitStrategy"] = JsonFields::toStd(d.trafficLimitStrategy);
    return object;
}

QString UserModel::toString() const
{
    return QStringLiteral("UserModel(shortUuid: ") + SecretText::mask(d.shortUuid) + QStringLiteral(", username: ") + d.username
        + QStringLiteral(", daysLeft: ") + QString::number(d.daysLeft) + QStringLiteral(", status: ") + d.userStatus
        + QStringLiteral(", isActive: ") + (d.isActive ? QStringLiteral("true") : QStringLiteral("false")) + u')';
}

bool UserModel::operator==(const UserModel &o) const
{
    return d.shortUuid == o.d.shortUuid && d.daysLeft == o.d.daysLeft && d.trafficUsed == o.d.trafficUsed
        && d.trafficLimit == o.d.trafficLimit && d.lifetimeTrafficUsed == o.d.lifetimeTrafficUsed
        && d.lifetimeTrafficUsedBytes == o.d.lifetimeTrafficUsedBytes && d.trafficLimitBytes == o.d.trafficLimitBytes
        && d.trafficUsedBytes == o.d.trafficUsedBytes && d.username == o.d.username && d.expiresAt == o.d.expiresAt
        && d.isActive == o.d.isActive && d.userStatus == o.d.userStatus
        && d.trafficLimitStrategy == o.d.trafficLimitStrategy;
}

size_t qHash(const UserModel &u, size_t seed) noexcept
{
    seed = qHashMulti(seed, u.shortUuid(), u.daysLeft(), u.trafficUsed(), u.trafficLimit(), u.lifetimeTrafficUsed(),
                      u.lifetimeTrafficUsedBytes(), u.trafficLimitBytes());
    return qHashMulti(seed, u.trafficUsedBytes(), u.username(), u.expiresAt(), u.isActive(), u.userStatus(),
                      u.trafficLimitStrategy());
}

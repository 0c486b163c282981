#pragma once

#include <QDateTime>
#include <QString>

#include "utils/Json.h"

// The user's subscription record as the subscription API reports it.
class UserModel
{
public:
    struct Fields
    {
        QString shortUuid;
        int daysLeft = 0;
        QString trafficUsed = QStringLiteral("0 B");
        QString trafficLimit = QStringLiteral("Unlimited");
        QString lifetimeTrafficUsed = QStringLiteral("0 B");
        QString lifetimeTrafficUsedBytes = QStringLiteral("0");
        QString trafficLimitBytes = QStringLiteral("0");
        QString trafficUsedBytes = QStringLiteral("0");
        QString username;
        QDateTime expiresAt; // UTC when the text had a zone, else local time
        bool isActive = false;
        QString userStatus = QStringLiteral("UNKNOWN");
        QString trafficLimitStrategy = QStringLiteral("MONTHLY");
    };

    explicit UserModel(Fields fields) : d(std::move(fields)) {}

    // A missing "expiresAt" gives the time of reading. Throws FormatError on a value of
    // the wrong type or a date that does not parse.
    static UserModel fromJson(const Json &object);
    Json toJson() const;

    // RFC 3339 / ISO 8601 date or date-time; with "Z" or an offset a UTC instant, without
    // a zone a local time. Invalid QDateTime when the text does not parse.
    static QDateTime parseDateTime(const QString &text);
    // Extended form with milliseconds, "Z" for a UTC value.
    static QString formatDateTime(const QDateTime &value);

    const QString &shortUuid() const { return d.shortUuid; }
    UserModel withShortUuid(QString shortUuid) const
    {
        Fields fields = d;
        fields.shortUuid = std::move(shortUuid);
        return UserModel(std::move(fields));
    }
    int daysLeft() const { return d.daysLeft; }
    const QString &trafficUsed() const { return d.trafficUsed; }
    const QString &trafficLimit() const { return d.trafficLimit; }
    const QString &lifetimeTrafficUsed() const { return d.lifetimeTrafficUsed; }
    const QString &lifetimeTrafficUsedBytes() const { return d.lifetimeTrafficUsedBytes; }
    const QString &trafficLimitBytes() const { return d.trafficLimitBytes; }
    const QString &trafficUsedBytes() const { return d.trafficUsedBytes; }
    const QString &username() const { return d.username; }
    const QDateTime &expiresAt() const { return d.expiresAt; }
    bool isActive() const { return d.isActive; }
    const QString &userStatus() const { return d.userStatus; }
    const QString &trafficLimitStrategy() const { return d.trafficLimitStrategy; }

    QString toString() const;
    bool operator==(const UserModel &other) const; // all thirteen fields

private:
    Fields d;
};

size_t qHash(const UserModel &user, size_t seed = 0) noexcept;

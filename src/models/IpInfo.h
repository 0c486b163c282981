#pragma once

#include <optional>

#include <QString>

#include "utils/Json.h"

// The public address under which the traffic leaves, and its location in Russian; or
// the status texts shown before the first lookup and after a failed one.
class IpInfo
{
public:
    IpInfo(QString ip, QString country, std::optional<QString> city = std::nullopt)
        : _ip(std::move(ip)), _country(std::move(country)), _city(std::move(city))
    {
    }

    static IpInfo empty();                  // "Получение..." / "Неизвестно"
    static IpInfo error();                  // "Не удалось получить" / "Проверьте подключение"
    // A value as the interface shows it: the placeholders above in its language.
    static QString shown(const QString &value);
    static IpInfo addressOnly(QString ip);  // the address, country "Неизвестно"
    // "country" (or "Неизвестно") and "city" of an ip-api or ipwho.is answer. Throws FormatError on a
    // value of the wrong type.
    static IpInfo fromIpApiJson(const Json &json, QString ip);

    const QString &ip() const { return _ip; }
    const QString &country() const { return _country; }
    const std::optional<QString> &city() const { return _city; }
    // City and country joined by ", ", leaving out empty ones and "Неизвестно"; "Неизвестно"
    // when nothing is left.
    QString fullLocation() const;
    QString toString() const;
    bool operator==(const IpInfo &other) const = default;

    static const QString unknown;

private:
    QString _ip;
    QString _country;
    std::optional<QString> _city;
};

#include "models/IpInfo.h"

#include <QCoreApplication>
#include <QStringList>

#include "utils/JsonFields.h"

const QString IpInfo::unknown = QStringLiteral(QT_TRANSLATE_NOOP("IpInfo", "Неизвестно"));

IpInfo IpInfo::empty()
{
    return {QStringLiteral(QT_TRANSLATE_NOOP("IpInfo", "Получение...")), unknown};
}

IpInfo IpInfo::error()
{
    return {QStringLiteral(QT_TRANSLATE_NOOP("IpInfo", "Не удалось получить")),
            QStringLiteral(QT_TRANSLATE_NOOP("IpInfo", "Проверьте подключение"))};
}

IpInfo IpInfo::addressOnly(QString ip)
{
    return {std::move(ip), unknown};
}

IpInfo IpInfo::fromIpApiJson(const Json &json, QString ip)
{
    return {std::move(ip), JsonFields::string(json, "country", unknown), JsonFields::optionalString(json, "city")};
}

QString IpInfo::fullLocation() const
{
    QStringList parts;
    if (_city && !_city->isEmpty())
        parts << *_city;
    if (!_country.isEmpty() && _country != unknown)
        parts << _country;
    // City "Москва" with an unknown country gives "Москва" alone, without a comma.
    return parts.isEmpty() ? unknown : parts.join(QStringLiteral(", "));
}

QString IpInfo::toString() const
{
    return QStringLiteral("IpInfo(ip: %1, location: %2)").arg(_ip, fullLocation());
}

QString IpInfo::shown(const QString &value)
{
    return QCoreApplication::translate("IpInfo", value.toUtf8().constData());
}

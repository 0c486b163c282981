#include "models/routing/CustomRouteRule.h"

#include <QHostAddress>
#include <QRegularExpression>

#include "utils/JsonFields.h"

CustomRouteRule CustomRouteRule::fromJson(const Json &object)
{
    JsonFields::requireObject(object, "a custom route rule");
    // An unknown text is not kept: a type "foo" becomes domain here, and toJson() then writes
    // "domain".
    return {
        customRuleTypeFromText(JsonFields::string(object, "type", QStringLiteral("domain"))),
        customRuleActionFromText(JsonFields::string(object, "action", QStringLiteral("direct"))),
        JsonFields::string(object, "value", {}),
    };
}

Json CustomRouteRule::toJson() const
{
    Json object = Json::object();
    object["type"] = JsonFields::toStd(customRuleTypeText(type));
    object["action"] = JsonFields::toStd(customRuleActionText(action));
    object["value"] = JsonFields::toStd(value);
    return object;
}

QString CustomRouteRule::toString() const
{
    // One arg() call with all three texts fills the places in a single pass, so a "%1" inside
    // value stays as it is.
    return QStringLiteral("CustomRouteRule(type: %1, action: %2, value: %3)")
        .arg(customRuleTypeText(type), customRuleActionText(action), value);
}

size_t qHash(const CustomRouteRule &rule, size_t seed) noexcept
{
    return qHashMulti(seed, int(rule.type), int(rule.action), rule.value);
}

bool CustomRouteRule::isValidValue(CustomRuleType type, const QString &value)
{
    if (value.isEmpty() || value.trimmed() != value)
        return false;
    if (type == CustomRuleType::cidr) {
        if (value.contains(u'/'))
            return QHostAddress::parseSubnet(value).first.protocol() != QAbstractSocket::UnknownNetworkLayerProtocol
                && value.section(u'/', 1).toInt() >= 0 && !value.section(u'/', 1).isEmpty();
        return !QHostAddress(value).isNull();
    }
    QString name = value;
    if (name.startsWith(QLatin1String("regexp:")))
        return name.size() > 7 && QRegularExpression(name.mid(7)).isValid();
    if (name.startsWith(QLatin1String("geosite:"))) {
        static const QRegularExpression list(QStringLiteral("^[A-Za-z0-9_!@.-]+$"));
        return list.match(name.mid(8)).hasMatch();
    }
    for (const QLatin1String prefix : {QLatin1String("domain:"), QLatin1String("full:"), QLatin1String("*.")})
        if (name.startsWith(prefix)) {
            name = name.mid(prefix.size());
            break;
        }
    if (name.isEmpty() || name.size() > 253)
        return false;
    for (const QString &label : name.split(u'.')) {
        if (label.isEmpty() || label.size() > 63 || label.startsWith(u'-') || label.endsWith(u'-'))
            return false;
        for (const QChar c : label)
            if (!c.isLetterOrNumber() && c != u'-')
                return false;
    }
    return true;
}

QString CustomRouteRule::coreValue() const
{
    if (type == CustomRuleType::domain && value.startsWith(QLatin1String("*.")))
        return QStringLiteral("domain:") + value.mid(2);
    return value;
}

/*
 * Carries a rule between JSON, its typed form and log text, and hashes it over the three fields
 * that equality compares.
 */
#include "models/routing/CustomRouteRule.h"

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

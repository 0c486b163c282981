#pragma once

#include <QHashFunctions>
#include <QString>

#include "models/routing/CustomRuleAction.h"
#include "models/routing/CustomRuleType.h"
#include "utils/Json.h"

// One user routing rule: send a domain or an address block through the VPN or around it.
struct CustomRouteRule
{
    CustomRuleType type = CustomRuleType::domain;
    CustomRuleAction action = CustomRuleAction::direct;
    QString value; // not validated here

    // Unknown type texts read as domain, unknown actions as direct. Throws FormatError on
    // a value of the wrong type.
    static CustomRouteRule fromJson(const Json &object);
    Json toJson() const;
    QString toString() const;

    bool operator==(const CustomRouteRule &other) const = default;
};

size_t qHash(const CustomRouteRule &rule, size_t seed = 0) noexcept;

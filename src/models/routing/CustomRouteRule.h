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
    QString value; // as the user wrote it; isValidValue() tells whether the core can use it

    // Unknown type texts read as domain, unknown actions as direct. Throws FormatError on
    // a value of the wrong type.
    static CustomRouteRule fromJson(const Json &object);
    Json toJson() const;
    // A domain: letters (any script: IDN), digits, hyphens and dots, optionally after
    // "*." or one of the core's prefixes "domain:", "full:", "regexp:" (then any valid
    // pattern), "geosite:" (a list's name). A CIDR: an IPv4 or IPv6 address, optionally
    // with its prefix length.
    static bool isValidValue(CustomRuleType type, const QString &value);
    // The value as the core's matcher reads it: "*.example.ru" is "domain:example.ru".
    QString coreValue() const;
    QString toString() const;

    bool operator==(const CustomRouteRule &other) const = default;
};

size_t qHash(const CustomRouteRule &rule, size_t seed = 0) noexcept;

#pragma once

#include <QDebug>
#include <QString>

// What a custom rule's value is: a domain pattern or an address block.
enum class CustomRuleType { domain, cidr };

inline QString customRuleTypeText(CustomRuleType type)
{
    return type == CustomRuleType::cidr ? QStringLiteral("cidr") : QStringLiteral("domain");
}

// Every text but "cidr" means domain.
inline CustomRuleType customRuleTypeFromText(QStringView text)
{
    return text == u"cidr" ? CustomRuleType::cidr : CustomRuleType::domain;
}

inline QDebug operator<<(QDebug debug, CustomRuleType type)
{
    return debug.noquote() << QStringLiteral("CustomRuleType.") + customRuleTypeText(type);
}

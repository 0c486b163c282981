#pragma once

#include <QDebug>
#include <QString>

// Where matching traffic goes: through the VPN or around it.
enum class CustomRuleAction { proxy, direct };

inline QString customRuleActionText(CustomRuleAction action)
{
    return action == CustomRuleAction::proxy ? QStringLiteral("proxy") : QStringLiteral("direct");
}

// Every text but "proxy" means direct.
inline CustomRuleAction customRuleActionFromText(QStringView text)
{
    return text == u"proxy" ? CustomRuleAction::proxy : CustomRuleAction::direct;
}

inline QDebug operator<<(QDebug debug, CustomRuleAction action)
{
    return debug.noquote() << QStringLiteral("CustomRuleAction.") + customRuleActionText(action);
}

#pragma once

#include <QDebug>
#include <QString>

// The three routing modes, in this order.
enum class SplitMode { vpnOnly, russianDirect, custom };

// "vpn_only", "russian_direct", "custom".
inline QString splitModeText(SplitMode mode)
{
    switch (mode) {
    case SplitMode::russianDirect: return QStringLiteral("russian_direct");
    case SplitMode::custom: return QStringLiteral("custom");
    case SplitMode::vpnOnly: break;
    }
    return QStringLiteral("vpn_only");
}

// Every text but "russian_direct" and "custom" (the empty one included) means vpnOnly.
inline SplitMode splitModeFromText(QStringView text)
{
    if (text == u"russian_direct")
        return SplitMode::russianDirect;
    if (text == u"custom")
        return SplitMode::custom;
    return SplitMode::vpnOnly;
}

inline QDebug operator<<(QDebug debug, SplitMode mode)
{
    static constexpr const char *names[] = {"SplitMode.vpnOnly", "SplitMode.russianDirect", "SplitMode.custom"};
    return debug.noquote() << names[int(mode)];
}

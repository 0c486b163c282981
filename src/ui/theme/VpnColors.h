#pragma once

#include <optional>

#include <QColor>
#include <QLinearGradient>
#include <QList>
#include <QPointF>

// The palette every screen draws with, as constants.
class VpnColors
{
public:
    static inline const QColor primary{0x00, 0x66, 0xFF};
    static inline const QColor secondary{0x00, 0xD4, 0xAA};
    static inline const QColor success{0x34, 0xC7, 0x59};
    static inline const QColor danger{0xFF, 0x3B, 0x30};
    static inline const QColor warning{0xFF, 0x95, 0x00};
    static inline const QColor info{0x00, 0x7A, 0xFF};
    static inline const QColor textPrimary{0x1C, 0x1C, 0x1E};
    static inline const QColor textSecondary{0x8E, 0x8E, 0x93};
    static inline const QColor background{0xF8, 0xF9, 0xFA};
    static inline const QColor surface{0xFF, 0xFF, 0xFF};
    static inline const QColor surfaceMuted{0xF2, 0xF2, 0xF7};
    static inline const QColor border{0xE5, 0xE5, 0xEA};
    // Only the latency grade "good" uses it.
    static inline const QColor latencyGood{0x4C, 0xAF, 0x50};
    // A waiting state that is nobody's fault here (the network is down): greyed orange.
    static inline const QColor warningMuted{0xA6, 0x86, 0x62};

    // A colour at `opacity` (0 to 1).
    static QColor withOpacity(const QColor &color, double opacity)
    {
        QColor faded = color;
        faded.setAlphaF(float(opacity));
        return faded;
    }
    static QColor statusSuccessBg() { return withOpacity(success, 0.10); }
    static QColor statusDangerBg() { return withOpacity(danger, 0.10); }
    static QColor statusInfoBg() { return withOpacity(info, 0.10); }

    // `primary` at the top-left corner of `rect` to `secondary` at the bottom-right.
    static QLinearGradient primaryGradient(QPointF topLeft, QPointF bottomRight)
    {
        QLinearGradient gradient(topLeft, bottomRight);
        gradient.setColorAt(0, primary);
        gradient.setColorAt(1, secondary);
        return gradient;
    }

    struct Shadow
    {
        QColor color;
        QPointF offset;
        qreal blur;
    };
    static QList<Shadow> cardShadow()
    {
        return {{withOpacity(Qt::black, 0.04), {0, 2}, 8}, {withOpacity(Qt::black, 0.02), {0, 4}, 16}};
    }
    static QList<Shadow> buttonShadow() { return {{withOpacity(primary, 0.15), {0, 4}, 12}}; }

    // The colour of a server's latency: by its grade, textSecondary when not measured.
    static QColor latencyColor(std::optional<int> milliseconds);
};

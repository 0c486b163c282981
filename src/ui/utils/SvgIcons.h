#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// The application's single-colour icons, drawn from its SVG files.
class SvgIcons
{
public:
    static inline const QString power = QStringLiteral("assets/icons/power.svg");
    static inline const QString server = QStringLiteral("assets/icons/server.svg");
    static inline const QString globe = QStringLiteral("assets/icons/globe.svg");
    static inline const QString settings = QStringLiteral("assets/icons/settings.svg");
    static inline const QString shield = QStringLiteral("assets/icons/shield.svg");
    static inline const QString chartLine = QStringLiteral("assets/icons/chart-line.svg");
    static inline const QString home = QStringLiteral("assets/icons/house.svg");
    static inline const QString info = QStringLiteral("assets/icons/info.svg");
    static inline const QString systemUpdate = QStringLiteral("assets/icons/system-update.svg");

    // The image at `path` fitted inside a size × size square (whole, centred), every
    // painted pixel in `color`; drawn for `devicePixelRatio` so it stays sharp. A null
    // pixmap of that size, transparent, when the file cannot be read.
    static QPixmap icon(const QString &path, const QColor &color, int size, qreal devicePixelRatio = 0);
    static QIcon qicon(const QString &path, const QColor &color, int size);
    // The same drawn at twice the size into a PNG file of this user's cache, for style
    // sheets (which take images by file); its path, empty when it cannot be written.
    static QString iconFile(const QString &path, const QColor &color, int size);
};

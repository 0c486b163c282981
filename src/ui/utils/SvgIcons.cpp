/*
 * Draws SVG files in a single colour and hands them out as pixmaps, icons or PNG paths. icon()
 * does the drawing and keeps its results in QPixmapCache; qicon() and iconFile() both go through
 * it, and iconFile() adds a second cache on disk.
 */
#include "ui/utils/SvgIcons.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include "ui/utils/AssetPaths.h"

QPixmap SvgIcons::icon(const QString &path, const QColor &color, int size, qreal devicePixelRatio)
{
    // Settled before the key is built, so a default ratio and the same ratio given explicitly
    // share one cache entry.
    if (devicePixelRatio <= 0)
        devicePixelRatio = qApp ? qApp->devicePixelRatio() : 1.0;
    // Screens ask for the same few icons over and over (a row of a long list each).
    const QString cacheKey = QStringLiteral("svg|%1|%2|%3|%4").arg(path).arg(color.rgba()).arg(size).arg(devicePixelRatio);
    QPixmap cached;
    if (QPixmapCache::find(cacheKey, &cached))
        return cached;
    // Size 24 at ratio 1.5 gives 36 pixels; the minimum of 1 keeps the image from being null.
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(AssetPaths::resolve(path));
    if (renderer.isValid()) {
        QSizeF fitted = renderer.viewBoxF().size();
        // An empty view box has no proportions to scale by.
        if (fitted.isEmpty())
            fitted = renderer.defaultSize();
        fitted.scale(pixels, pixels, Qt::KeepAspectRatio);
        // A 24 by 12 drawing in a 48 pixel square is scaled to 48 by 24 and starts 12 pixels down.
        const QRectF target((pixels - fitted.width()) / 2, (pixels - fitted.height()) / 2, fitted.width(), fitted.height());
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, target);
        // The colour replaces the drawing's own wherever it painted.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // The alpha already painted scales the colour, so smoothed edges stay soft and untouched
        // pixels stay transparent.
        painter.fillRect(image.rect(), color);
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(cacheKey, pixmap);
    return pixmap;
}

QIcon SvgIcons::qicon(const QString &path, const QColor &color, int size)
{
    QIcon icon;
    // Explicit ratios give the icon one pixmap for ordinary screens and one for dense ones to
    // choose from.
    icon.addPixmap(SvgIcons::icon(path, color, size, 1.0));
    icon.addPixmap(SvgIcons::icon(path, color, size, 2.0));
    return icon;
}

QString SvgIcons::iconFile(const QString &path, const QColor &color, int size)
{
    const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("icons"));
    // The colour is written as eight hex digits with alpha first: power.svg in `primary` at 24
    // becomes "power-ff0066ff-24.png".
    const QString file = QDir(folder).filePath(QStringLiteral("%1-%2-%3.png")
                                                   .arg(QFileInfo(path).completeBaseName())
                                                   .arg(color.rgba(), 8, 16, QLatin1Char('0'))
                                                   .arg(size));
    if (QFileInfo::exists(file))
        return file;
    if (!QDir().mkpath(folder) || !icon(path, color, size, 2.0).save(file))
        return QString();
    return file;
}

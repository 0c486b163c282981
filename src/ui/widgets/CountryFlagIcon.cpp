/*
 * Chooses how to show a country's flag and draws it in a circle, for its own widget or for another
 * widget's painter. codeFor() settles the code, lookFor() picks the look and paint() draws it;
 * they are static so that other widgets can take the same steps. lookFor() has to load the image
 * to know whether it can be used, and the cache in flagImage() then gives paint() the same
 * renderer. The widget picks its look once, when it is built. The cache has no lock, so keep all
 * this on the GUI thread.
 */
#include "ui/widgets/CountryFlagIcon.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include "ui/theme/VpnColors.h"
#include "ui/theme/VpnText.h"
#include "ui/utils/AssetPaths.h"
#include "utils/country_flags.h"

namespace {
// The parsed flag image of `code`, loaded once per file for the life of the process (a
// long list shows the same few flags many times); none when it does not load.
QSvgRenderer *flagImage(const QString &code)
{
    static auto *loaded = new QHash<QString, QSvgRenderer *>;
    const QString path = AssetPaths::flagImage(code);
    // An entry can be null, for a file that did not load. The iterator, not the stored pointer,
    // tells whether the path was tried before.
    const auto found = loaded->constFind(path);
    if (found != loaded->constEnd())
        return *found;
    auto *image = new QSvgRenderer(path);
    if (!image->isValid()) {
        delete image;
        image = nullptr;
    }
    // A failure is stored too, so that a missing image is not looked for on every paint.
    loaded->insert(path, image);
    return image;
}
} // namespace

// Members are initialised in the order they are declared, and _look is worked out from _emoji and
// _code, so it must stay declared after them.
CountryFlagIcon::CountryFlagIcon(std::optional<QString> flagEmoji, std::optional<QString> countryCode, int diameter,
                                 QWidget *parent)
    : QWidget(parent)
    , _emoji(flagEmoji.value_or(QString()))
    , _code(codeFor(flagEmoji, countryCode))
    , _diameter(diameter)
    , _look(lookFor(_emoji, _code))
{
    if (_look == Look::nothing)
        setFixedSize(0, 0);
    else
        setFixedSize(sizeHint());
    setAccessibleName(_code.toUpper());
}

CountryFlagIcon::~CountryFlagIcon() = default;

QString CountryFlagIcon::codeFor(const std::optional<QString> &flagEmoji, const std::optional<QString> &countryCode)
{
    // A given code wins even when it is empty; the emoji is read only when there is no code at
    // all.
    return countryCode ? *countryCode : country_flags::countryCodeFromFlagEmoji(flagEmoji).value_or(QString());
}

CountryFlagIcon::Look CountryFlagIcon::lookFor(const QString &flagEmoji, const QString &countryCode)
{
    // A code whose image does not load falls through: with an emoji the look is `emoji`, without
    // one it is `code`.
    if (!countryCode.isEmpty() && flagImage(countryCode))
        return Look::image;
    return !flagEmoji.isEmpty() ? Look::emoji : !countryCode.isEmpty() ? Look::code : Look::nothing;
}

QSize CountryFlagIcon::sizeHint() const
{
    return _look == Look::nothing ? QSize(0, 0) : QSize(_diameter, _diameter);
}

void CountryFlagIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(0, 0, _diameter, _diameter), _look, _emoji, _code);
}

// `look` should come from lookFor() for the same emoji and code. The painter is saved and restored
// around the drawing, so the clip, pen and font set here do not reach the caller's later drawing.
void CountryFlagIcon::paint(QPainter &painter, const QRectF &circle, Look look, const QString &flagEmoji,
                            const QString &countryCode)
{
    const qreal diameter = circle.width();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QSvgRenderer *image = look == Look::image ? flagImage(countryCode) : nullptr;
    switch (look) {
    case Look::image: {
        // A caller may pass `image` for a code that has none; nothing is drawn then.
        if (!image)
            break;
        QPainterPath clip;
        clip.addEllipse(circle);
        painter.setClipPath(clip);
        // Scaled to cover the circle.
        QSizeF size = image->viewBoxF().size();
        // A 640 × 480 flag in a circle 24 across becomes 32 × 24; centred, it loses 4 pixels at
        // the left and right to the clip.
        size.scale(circle.size(), Qt::KeepAspectRatioByExpanding);
        image->render(&painter, QRectF(circle.center() - QPointF(size.width() / 2, size.height() / 2), size));
        break;
    }
    case Look::emoji: {
        QFont font = VpnText::font(VpnText::bodyMedium);
        // A font's pixel size must be above 0, which rounding could break for a tiny circle. A
        // diameter of 24 gives 22.
        font.setPixelSize(qMax(1, qRound(diameter * 0.9)));
        painter.setFont(font);
        painter.setPen(VpnColors::textPrimary());
        painter.drawText(circle, Qt::AlignCenter, flagEmoji);
        break;
    }
    case Look::code: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(VpnColors::surfaceMuted());
        painter.drawEllipse(circle);
        QFont font = VpnText::font(VpnText::labelMedium);
        font.setPixelSize(qMax(1, qRound(diameter * 0.5)));
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(VpnColors::textSecondary());
        painter.drawText(circle, Qt::AlignCenter, countryCode.toUpper());
        break;
    }
    case Look::nothing:
        break;
    }
    painter.restore();
}

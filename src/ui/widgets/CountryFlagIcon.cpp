#include "ui/widgets/CountryFlagIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include "ui/theme/VpnColors.h"
#include "ui/theme/VpnText.h"
#include "ui/utils/AssetPaths.h"
#include "utils/country_flags.h"

CountryFlagIcon::CountryFlagIcon(std::optional<QString> flagEmoji, std::optional<QString> countryCode, int diameter,
                                 QWidget *parent)
    : QWidget(parent)
    , _emoji(flagEmoji.value_or(QString()))
    , _diameter(diameter)
{
    _code = countryCode ? *countryCode : country_flags::countryCodeFromFlagEmoji(flagEmoji).value_or(QString());
    if (!_code.isEmpty()) {
        auto image = std::make_unique<QSvgRenderer>(AssetPaths::flagImage(_code));
        if (image->isValid()) {
            _image = std::move(image);
            _look = Look::image;
        }
    }
    if (_look != Look::image)
        _look = !_emoji.isEmpty() ? Look::emoji : !_code.isEmpty() ? Look::code : Look::nothing;
    if (_look == Look::nothing)
        setFixedSize(0, 0);
    else
        setFixedSize(sizeHint());
    setAccessibleName(_code.toUpper());
}

CountryFlagIcon::~CountryFlagIcon() = default;

QSize CountryFlagIcon::sizeHint() const
{
    return _look == Look::nothing ? QSize(0, 0) : QSize(_diameter, _diameter);
}

void CountryFlagIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0, 0, _diameter, _diameter);
    switch (_look) {
    case Look::image: {
        QPainterPath clip;
        clip.addEllipse(circle);
        painter.setClipPath(clip);
        // Scaled to cover the circle.
        QSizeF size = _image->viewBoxF().size();
        size.scale(circle.size(), Qt::KeepAspectRatioByExpanding);
        _image->render(&painter, QRectF(circle.center() - QPointF(size.width() / 2, size.height() / 2), size));
        break;
    }
    case Look::emoji: {
        QFont font = VpnText::font(VpnText::bodyMedium);
        font.setPixelSize(qMax(1, qRound(_diameter * 0.9)));
        painter.setFont(font);
        painter.setPen(VpnColors::textPrimary);
        painter.drawText(circle, Qt::AlignCenter, _emoji);
        break;
    }
    case Look::code: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(VpnColors::surfaceMuted);
        painter.drawEllipse(circle);
        QFont font = VpnText::font(VpnText::labelMedium);
        font.setPixelSize(qMax(1, qRound(_diameter * 0.5)));
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(VpnColors::textSecondary);
        painter.drawText(circle, Qt::AlignCenter, _code.toUpper());
        break;
    }
    case Look::nothing:
        break;
    }
}

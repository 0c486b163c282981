/*
 * Draws the switch and animates its knob. Each change of the checked state passes through the
 * toggled handler, which moves `_position` between 0 (off) and 1 (on); paintEvent derives both the
 * track colour and the knob's place from that one value.
 */
#include "ui/widgets/ToggleSwitch.h"

#include <QPainter>
#include <QVariantAnimation>

#include "ui/theme/VpnColors.h"

ToggleSwitch::ToggleSwitch(QWidget *parent)
    : QAbstractButton(parent)
    , _slide(new QVariantAnimation(this))
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
    _slide->setDuration(150);
    _slide->setEasingCurve(QEasingCurve::InOutCubic);
    connect(_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _position = value.toReal();
        update();
    });
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        _slide->stop();
        // Starting from the current position lets a flip made in mid-slide turn back without a
        // jump.
        _slide->setStartValue(_position);
        _slide->setEndValue(on ? 1.0 : 0.0);
        if (isVisible())
            _slide->start();
        else {
            // A hidden switch takes its final position at once, so it does not slide when it is
            // shown later.
            _position = on ? 1.0 : 0.0;
            update();
        }
        if (!_quiet)
            emit switched(on);
    });
}

void ToggleSwitch::setOn(bool on)
{
    // setChecked() emits toggled before it returns, so the flag covers exactly that handler run.
    _quiet = true;
    setChecked(on);
    _quiet = false;
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track = QRectF(rect()).adjusted(1, 3, -1, -3);
    QColor off = VpnColors::border();
    QColor on = VpnColors::primary();
    QColor fill = QColor::fromRgbF(off.redF() + (on.redF() - off.redF()) * _position,
                                   off.greenF() + (on.greenF() - off.greenF()) * _position,
                                   off.blueF() + (on.blueF() - off.blueF()) * _position);
    if (!isEnabled())
        fill.setAlphaF(0.5f);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const qreal knob = track.height() - 4;
    // At 46 × 28 the track is 44 × 22 and the knob 18, so x runs from 3 to 25.
    const qreal x = track.left() + 2 + (track.width() - knob - 4) * _position;
    painter.setBrush(VpnColors::onPrimary());
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(VpnColors::withOpacity(VpnColors::primary(), 0.4), 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), height() / 2.0, height() / 2.0);
    }
}

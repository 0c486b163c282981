/*
 * Draws the big connect button and cross-fades its background when its look changes. setLook()
 * passes a look on to Face, which paints it, and to the ScaleButton around it, which is renamed
 * and enabled or disabled. A press comes back through the ScaleButton's callback as tapped(); it
 * does not change the look itself, so the owner has to answer with setLook(). The painted label
 * and the accessible name both come from labelOf(), so they agree.
 */
#include "ui/widgets/ConnectButton.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "ui/theme/Looks.h"
#include "ui/theme/VpnColors.h"
#include "ui/theme/VpnText.h"
#include "ui/utils/SvgIcons.h"
#include "ui/widgets/ScaleButton.h"

namespace {
// The switch has no default, so a compiler can warn when a new look is left out. `connect` leaves
// it for the final return, which also gives every path a value.
QString labelOf(ConnectButton::Look look)
{
    switch (look) {
    case ConnectButton::Look::connecting:
        return QCoreApplication::translate("ConnectButton", "Подключение...");
    case ConnectButton::Look::connected:
        return QCoreApplication::translate("ConnectButton", "Отключиться");
    case ConnectButton::Look::disconnecting:
        return QCoreApplication::translate("ConnectButton", "Отключение...");
    case ConnectButton::Look::connect:
        break;
    }
    return QCoreApplication::translate("ConnectButton", "Подключиться");
}

// All looks but `connected` share one gradient, so going from `connect` to `connecting` changes
// the label but shows no fade.
QLinearGradient gradientOf(ConnectButton::Look look, const QRectF &rect)
{
    if (look == ConnectButton::Look::connected) {
        QLinearGradient green(rect.topLeft(), rect.bottomRight());
        green.setColorAt(0, VpnColors::successStrong());
        green.setColorAt(1, VpnColors::withOpacity(VpnColors::successStrong(), 0.8));
        return green;
    }
    return VpnColors::primaryGradient(rect.topLeft(), rect.bottomRight());
}
} // namespace

// Paints the button's surface, icon and label. _progress runs from 0 to 1 and is the opacity of
// the current look's gradient over the previous one's.
class ConnectButton::Face : public QWidget
{
public:
    explicit Face(QWidget *parent = nullptr)
        : QWidget(parent)
        , _fade(new QVariantAnimation(this))
    {
        _fade->setDuration(250);
        _fade->setEasingCurve(QEasingCurve::InOutCubic);
        _fade->setStartValue(0.0);
        _fade->setEndValue(1.0);
        connect(_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            _progress = value.toReal();
            update();
        });
    }

    QSize sizeHint() const override { return {240, 80}; }

    void setLook(Look look)
    {
        // Setting the same look again must not restart the fade.
        if (look == _look)
            return;
        // A change in mid-fade starts from the look that was still fading in, now at full
        // strength.
        _previous = _look;
        _look = look;
        _progress = 0;
        // start() does nothing on a running animation, so it is stopped first to begin again from
        // 0.
        _fade->stop();
        _fade->start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset keeps the smoothed edge inside the widget.
        const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(area, 20, 20);
        painter.setPen(Qt::NoPen);
        painter.setOpacity(1.0);
        // The previous gradient is the base and the new one goes over it, half covering it at a
        // progress of 0.5. The icon and the label are not faded: a new label appears at once.
        painter.fillPath(shape, gradientOf(_previous, area));
        painter.setOpacity(_progress);
        painter.fillPath(shape, gradientOf(_look, area));
        painter.setOpacity(1.0);

        QFont font = VpnText::font(VpnText::headlineMedium);
        font.setWeight(QFont::Bold);
        painter.setFont(font);
        const QString text = labelOf(_look);
        const int textWidth = painter.fontMetrics().horizontalAdvance(text);
        const int iconSize = 28;
        const int gap = 12;
        // Icon, gap and text are centred as one block. In a width of 240 with a text 120 wide, the
        // block is 28 + 12 + 120 = 160, so the icon starts at 40 and the text at 80.
        const qreal left = (width() - (iconSize + gap + textWidth)) / 2.0;
        painter.drawPixmap(QPointF(left, (height() - iconSize) / 2.0),
                           SvgIcons::icon(SvgIcons::power, VpnColors::onPrimary(), iconSize, devicePixelRatioF()));
        painter.setPen(VpnColors::onPrimary());
        painter.drawText(QRectF(left + iconSize + gap, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    }

private:
    QVariantAnimation *_fade;
    Look _look = Look::connect;
    Look _previous = Look::connect;
    // Starts at 1, so the first paint shows the look complete.
    qreal _progress = 1.0;
};

ConnectButton::ConnectButton(QWidget *parent)
    : QWidget(parent)
    , _face(new Face)
{
    setObjectName(QStringLiteral("connectButton"));
    _scale = new ScaleButton(_face, [this] {
        // The look is checked here as well as through setEnabled(), so a press that still arrives
        // during a transition is dropped.
        if (_look != Look::connecting && _look != Look::disconnecting)
            emit tapped();
    });
    // Its label is drawn, and named, in the current language.
    Looks::follow(_scale, [this] {
        _scale->setAccessibleName(label());
        _face->update();
    }, "words");
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scale);
    setFixedHeight(80);
}

void ConnectButton::setLook(Look look)
{
    // Set before label() is called below, which reads it.
    _look = look;
    _face->setLook(look);
    _scale->setAccessibleName(label());
    _scale->setEnabled(look != Look::connecting && look != Look::disconnecting);
}

QString ConnectButton::label() const
{
    return labelOf(_look);
}

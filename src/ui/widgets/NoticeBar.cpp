#include "ui/widgets/NoticeBar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "ui/theme/VpnText.h"

NoticeBar::NoticeBar(QWidget *parent)
    : QWidget(parent)
    , _label(new QLabel(this))
{
    setObjectName(QStringLiteral("notice"));
    VpnText::apply(_label, VpnText::bodyMedium);
    _label->setWordWrap(true);
    QPalette palette = _label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    _label->setPalette(palette);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(_label);
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, &QWidget::hide);
    parent->installEventFilter(this);
    hide();
}

void NoticeBar::show(const QString &text, const QColor &color, std::chrono::milliseconds duration)
{
    _label->setText(text);
    setAccessibleName(text);
    _color = color;
    place();
    QWidget::show();
    raise();
    update();
    _timer.start(duration);
}

QString NoticeBar::text() const
{
    return isVisible() ? _label->text() : QString();
}

bool NoticeBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void NoticeBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_color);
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

void NoticeBar::place()
{
    const int margin = 12;
    const int width = parentWidget()->width() - 2 * margin;
    const int height = qMax(44, heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height());
    setGeometry(margin, parentWidget()->height() - height - margin - 64, width, height);
}

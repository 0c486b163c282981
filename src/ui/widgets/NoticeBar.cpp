/*
 * Keeps one reusable bar over its parent: show() fills in the texts, action and colour, places and
 * raises the bar, and starts the timer that hides it. The button hides it early and then runs the
 * stored action. The bar sets its own geometry, so an event filter on the parent repeats the
 * placing when the parent is resized.
 */
#include "ui/widgets/NoticeBar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/theme/Looks.h"
#include "ui/theme/VpnColors.h"
#include "ui/theme/VpnText.h"

NoticeBar::NoticeBar(QWidget *parent)
    : QWidget(parent)
    , _label(new QLabel(this))
    , _detail(new QLabel(this))
    , _action(new QPushButton(this))
{
    setObjectName(QStringLiteral("notice"));
    VpnText::apply(_label, VpnText::labelMedium);
    VpnText::apply(_detail, VpnText::bodySmall);
    for (QLabel *label : {_label, _detail}) {
        label->setWordWrap(true);
        Looks::textColor(label, VpnColors::onPrimary);
    }
    QFont bold = _label->font();
    bold.setWeight(QFont::DemiBold);
    _label->setFont(bold);
    _action->setObjectName(QStringLiteral("noticeAction"));
    Looks::follow(_action, [action = _action] {
        action->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; padding: 6px 10px; "
                                             "font-size: 14px; font-weight: 600; border-radius: 8px; }"
                                             "QPushButton:hover { background: %2; }")
                                  .arg(VpnColors::onPrimary().name(),
                                       VpnColors::withOpacity(VpnColors::onPrimary(), 0.15).name(QColor::HexArgb)));
    });
    connect(_action, &QPushButton::clicked, this, [this] {
        // The timer is left running; its later hide() finds the bar hidden already, and the next
        // show() starts it over.
        hide();
        if (_onAction)
            _onAction();
    });
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addWidget(_label);
    lines->addWidget(_detail);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 12, 12);
    layout->addLayout(lines, 1);
    layout->addWidget(_action);
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, &QWidget::hide);
    // The parent must not be null: it is used here and in place() without a check.
    parent->installEventFilter(this);
    hide();
}

void NoticeBar::show(const QString &text, ColorRole color, std::chrono::milliseconds duration,
                     const QString &detail, const QString &actionLabel, std::function<void()> action)
{
    _label->setText(text);
    _detail->setText(detail);
    _detail->setVisible(!detail.isEmpty());
    _action->setText(actionLabel);
    _action->setVisible(!actionLabel.isEmpty());
    _onAction = std::move(action);
    setAccessibleName(detail.isEmpty() ? text : text + QLatin1Char('\n') + detail);
    _color = color;
    // Comes after the texts and visibilities are set, since the height depends on them.
    place();
    // Qualified, because this class's own show() hides the inherited one by name.
    QWidget::show();
    raise();
    update();
    // Restarts a timer still running for the notice before, so its remaining time doesn't cut this
    // one short.
    _timer.start(duration);
}

QString NoticeBar::text() const
{
    // Empty once the notice is hidden, though the label still holds the old text.
    return isVisible() ? _label->text() : QString();
}

QString NoticeBar::detail() const
{
    return isVisible() ? _detail->text() : QString();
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
    painter.setBrush(color());
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

void NoticeBar::place()
{
    const int margin = 12;
    const int width = parentWidget()->width() - 2 * margin;
    // Wrapped labels need more height the narrower the bar is, so the height is asked for at this
    // width, with 44 as the least.
    const int height = qMax(44, layout()->hasHeightForWidth() ? layout()->heightForWidth(width) : sizeHint().height());
    // In a parent of 400 by 800, a bar 44 high gets x 12, width 376 and y 800 - 44 - 12 - 64 =
    // 680.
    setGeometry(margin, parentWidget()->height() - height - margin - 64, width, height);
}

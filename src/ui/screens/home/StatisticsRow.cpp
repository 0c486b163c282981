/*
 * Shows the connection time and the speed in two equal cards placed side by side. The value labels
 * are created first and then handed to the cards, while the class keeps pointers to them so that
 * show() can replace the texts. The state's shown flag is not read here: hiding the row is up to
 * the owner.
 */
#include "ui/screens/home/StatisticsRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/theme/VpnColors.h"
#include "ui/theme/VpnSpacing.h"
#include "ui/utils/DurationText.h"
#include "ui/utils/Widgets.h"

namespace {
constexpr auto tx = translatedBy<StatisticsRow>;

// Wraps a ready label in a card under an icon and a title. Adding the label to the layout makes it
// a child of the frame, which then owns it.
QFrame *statCard(const QString &iconPath, ColorRole color, Text title, QLabel *value)
{
    QFrame *frame = Widgets::card();
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(VpnSpacing::lg, VpnSpacing::lg, VpnSpacing::lg, VpnSpacing::lg);
    layout->setSpacing(VpnSpacing::tight);
    auto *head = new QHBoxLayout;
    head->addWidget(Widgets::icon(iconPath, color, 20));
    head->addWidget(Widgets::text(std::move(title), VpnText::bodySmall));
    head->addStretch();
    layout->addLayout(head);
    layout->addWidget(value);
    return frame;
}
} // namespace

StatisticsRow::StatisticsRow(QWidget *parent)
    : QWidget(parent)
    , _time(Widgets::text(QString(), VpnText::headlineSmall))
    , _speed(Widgets::text(QString(), VpnText::headlineSmall))
{
    setObjectName(QStringLiteral("statistics"));
    _time->setObjectName(QStringLiteral("timeValue"));
    _speed->setObjectName(QStringLiteral("speedValue"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(VpnSpacing::md);
    row->addWidget(statCard(QStringLiteral("assets/icons/timer.svg"), VpnColors::info, tx(QT_TR_NOOP("Время")), _time));
    row->addWidget(statCard(QStringLiteral("assets/icons/gauge.svg"), VpnColors::success, tx(QT_TR_NOOP("Скорость")), _speed));
}

void StatisticsRow::show(const HomeState::Statistics &state)
{
    // Both texts are replaced on each call, with no comparison to the previous state. The speed
    // arrives already formatted and only gets the arrow in front.
    _time->setText(DurationText::clock(state.time));
    _speed->setText(QStringLiteral("↓ ") + state.speed);
}

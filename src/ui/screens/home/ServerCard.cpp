/*
 * Draws the selected server as a clickable row, with an optional failure line and a shortcut
 * button beneath it. show() keeps a copy of the state and redraw() derives every changing text and
 * visibility from that copy, so a redraw needs no new data. Clicks leave as two separate signals,
 * one for the row and one for the shortcut; the card neither selects nor measures servers.
 */
#include "ui/screens/home/ServerCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/theme/Looks.h"
#include "ui/theme/VpnColors.h"
#include "ui/theme/VpnSpacing.h"
#include "ui/theme/VpnText.h"
#include "ui/utils/LatencyText.h"
#include "ui/utils/SvgIcons.h"
#include "ui/utils/Widgets.h"
#include "ui/widgets/ClickableFrame.h"
#include "ui/widgets/IconTile.h"

namespace {
constexpr auto tx = translatedBy<ServerCard>;
} // namespace

ServerCard::ServerCard(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("serverCard"));
    setProperty("card", true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(VpnSpacing::lg, VpnSpacing::lg, VpnSpacing::lg, VpnSpacing::lg);
    layout->setSpacing(VpnSpacing::md);
    // The row is one click target that holds the icon, the texts, the latency and the arrow. The
    // failure line and the shortcut lie outside it, so a click on them does not open the list.
    auto *row = new ClickableFrame([this] { emit openRequested(); });
    row->setObjectName(QStringLiteral("serverRow"));
    Looks::accessibleName(row, tx(QT_TR_NOOP("Выбрать сервер")));
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->addWidget(new IconTile(SvgIcons::server, VpnColors::primary, 44, 22));
    auto *lines = new QVBoxLayout;
    lines->setSpacing(VpnSpacing::xxs);
    _caption = Widgets::text(QString(), VpnText::bodySmall);
    _region = Widgets::elided(VpnText::titleSection, QStringLiteral("serverRegion"));
    lines->addWidget(_caption);
    lines->addWidget(_region);
    rowLayout->addSpacing(VpnSpacing::sm);
    rowLayout->addLayout(lines, 1);
    _ping = Widgets::text(QString(), VpnText::labelMedium);
    _ping->setObjectName(QStringLiteral("serverPing"));
    rowLayout->addWidget(_ping);
    rowLayout->addWidget(Widgets::icon(QStringLiteral("assets/icons/chevron-right.svg"), VpnColors::textSecondary, 20));
    _failure = Widgets::text(QString(), VpnText::bodySmall, VpnColors::warningText, true);
    _failure->setObjectName(QStringLiteral("serverFailure"));
    // The reason is inserted into this text, so it is shown literally and not parsed as markup.
    _failure->setTextFormat(Qt::PlainText);
    _fastest = new QPushButton;
    _fastest->setObjectName(QStringLiteral("fastestButton"));
    _fastest->setProperty("kind", QStringLiteral("outline"));
    connect(_fastest, &QPushButton::clicked, this, &ServerCard::fastestRequested);
    layout->addWidget(row);
    layout->addWidget(_failure);
    layout->addWidget(_fastest);
    Looks::follow(_fastest, [this] { redraw(); }, "state");
}

void ServerCard::show(const HomeState::Server &state)
{
    _state = state;
    redraw();
}

void ServerCard::redraw()
{
    _caption->setText(_state.connected ? tr("Сменить сервер") : tr("Выбрать сервер"));
    _region->setText(_state.region);
    // Without a measurement the label is hidden and its old text left alone; the check below also
    // keeps an empty optional from being dereferenced.
    _ping->setVisible(_state.ping.has_value());
    if (_state.ping) {
        _ping->setText(LatencyText::of(*_state.ping));
        Looks::textColor(_ping, VpnColors::latencyRole(_state.ping));
    }
    _failure->setVisible(!_state.failure.isEmpty());
    // Set even when there is no failure, as the label is hidden then. A reason "timeout" takes the
    // place of %1.
    _failure->setText(tr("Сервер не работает: %1. Подключиться всё равно?").arg(_state.failure));
    _fastest->setVisible(_state.fastestShown);
    // Either kind of work disables the button, so a second request cannot be clicked meanwhile.
    // When both flags are set, the text for choosing wins over the one for pinging.
    const bool busy = _state.pinging || _state.choosing;
    _fastest->setEnabled(!busy);
    _fastest->setText(_state.choosing  ? tr("Поиск лучшего сервера...")
                      : _state.pinging ? tr("Измерение пинга...")
                                       : tr("Оптимальный сервер"));
    // An empty icon removes the one left from the idle state. The colour is looked up on each
    // redraw.
    _fastest->setIcon(busy ? QIcon() : SvgIcons::qicon(QStringLiteral("assets/icons/zap.svg"), VpnColors::primaryText(), 18));
}

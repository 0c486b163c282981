/*
 * Shows a warning card in one of two wordings, or hides itself, according to a single stored look.
 * The constructor builds the widgets with empty title and detail; redraw() fills them from the
 * look, and show() stores a new look and redraws. The buttons carry out nothing here: their clicks
 * are passed on as signals, and the card keeps its look until show() is called again.
 */
#include "ui/screens/home/ProtectionCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/theme/Looks.h"
#include "ui/theme/VpnColors.h"
#include "ui/theme/VpnSpacing.h"
#include "ui/theme/VpnText.h"
#include "ui/utils/SvgIcons.h"
#include "ui/utils/Widgets.h"
#include "ui/widgets/IconTile.h"

namespace {
constexpr auto tx = translatedBy<ProtectionCard>;
} // namespace

ProtectionCard::ProtectionCard(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("protectionCard"));
    setProperty("card", true);
    // The tone is the same for both visible looks, so it is set once here and not in redraw().
    Looks::setStyleProperty(this, "tone", QStringLiteral("warning"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(VpnSpacing::xl, VpnSpacing::xl, VpnSpacing::xl, VpnSpacing::xl);
    column->setSpacing(VpnSpacing::md);
    auto *row = new QHBoxLayout;
    _icon = new IconTile(SvgIcons::shield, VpnColors::warning, 48, 26, 0.15);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(VpnSpacing::xxs);
    _title = Widgets::text(QString(), VpnText::headlineSmall, nullptr, true);
    _title->setObjectName(QStringLiteral("protectionText"));
    _detail = Widgets::text(QString(), VpnText::bodySmall, VpnColors::textPrimary, true);
    _detail->setObjectName(QStringLiteral("protectionDetail"));
    lines->addWidget(_title);
    lines->addWidget(_detail);
    row->addWidget(_icon, 0, Qt::AlignTop);
    row->addSpacing(VpnSpacing::md);
    row->addLayout(lines, 1);
    column->addLayout(row);
    _reconnect = new QPushButton;
    _reconnect->setObjectName(QStringLiteral("protectionReconnectButton"));
    _reconnect->setProperty("kind", QStringLiteral("warning"));
    Looks::text(_reconnect, tx(QT_TR_NOOP("Переподключиться")));
    Looks::icon(_reconnect, QStringLiteral("assets/icons/refresh-cw.svg"), VpnColors::onPrimary, 18);
    connect(_reconnect, &QPushButton::clicked, this, &ProtectionCard::reconnectRequested);
    _lift = new QPushButton;
    _lift->setObjectName(QStringLiteral("protectionLiftButton"));
    _lift->setProperty("kind", QStringLiteral("outline"));
    Looks::text(_lift, tx(QT_TR_NOOP("Отключить блокировку")));
    connect(_lift, &QPushButton::clicked, this, &ProtectionCard::liftRequested);
    column->addWidget(_reconnect);
    column->addWidget(_lift);
    // redraw() takes no arguments and reads only _look, so it can be run again at any time without
    // the caller that set the look.
    Looks::follow(this, [this] { redraw(); });
    // Applies the initial hidden look, so a new card stays out of sight until it is told
    // otherwise. It comes last because redraw() touches the labels and the lift button.
    show(_look);
}

// Hides QWidget::show() for calls made through this class: visibility follows the look.
void ProtectionCard::show(Look look)
{
    _look = look;
    redraw();
}

void ProtectionCard::redraw()
{
    // For the hidden look the texts below are still written, with the wording of the interrupted
    // one, but nobody sees them.
    setVisible(_look != Look::hidden);
    const bool blocked = _look == Look::blocked;
    _title->setText(blocked ? tr("Интернет заблокирован до подключения VPN") : tr("Защита прервана"));
    _detail->setText(blocked ? tr("Программы не выйдут в интернет мимо VPN, пока соединение не восстановится.")
                             : tr("Помощник защиты завершил работу, и блокировка снята вместе с ним: "
                                  "интернет работает без защиты."));
    // Only a standing block can be lifted; reconnecting is offered in both visible looks.
    _lift->setVisible(blocked);
}

/*
 * Builds a card with a heading and two labelled values, then fills it from the address state it is
 * given. The constructor creates the widgets once; show() only swaps texts and visibility, and
 * fades the values in when the address changes. The card looks nothing up itself: a click on the
 * refresh button leaves as a signal, and the outcome comes back through a later show(). The last
 * address is remembered between calls to tell a new one from a repeat.
 */
#include "ui/screens/home/ConnectionCard.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QToolButton>
#include <QVBoxLayout>

#include "models/IpInfo.h"
#include "ui/theme/VpnColors.h"
#include "ui/theme/VpnSpacing.h"
#include "ui/utils/SvgIcons.h"
#include "ui/utils/Widgets.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/IconButton.h"
#include "ui/widgets/ProgressRing.h"

namespace {
constexpr auto tx = translatedBy<ConnectionCard>;
} // namespace

ConnectionCard::ConnectionCard(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("ipCard"));
    setProperty("card", true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(VpnSpacing::lg, VpnSpacing::lg, VpnSpacing::lg, VpnSpacing::lg);
    layout->setSpacing(VpnSpacing::row);
    auto *head = new QHBoxLayout;
    head->addWidget(Widgets::icon(SvgIcons::globe, VpnColors::primary, 22));
    head->addWidget(Widgets::text(tx(QT_TR_NOOP("Текущее подключение")), VpnText::labelLarge));
    head->addStretch();
    auto *refresh = new IconButton(QStringLiteral("assets/icons/refresh-cw.svg"), VpnColors::textSecondary,
                                   tx(QT_TR_NOOP("Обновить IP адрес")), 20);
    refresh->setObjectName(QStringLiteral("ipRefreshButton"));
    connect(refresh, &QToolButton::clicked, this, &ConnectionCard::refreshRequested);
    // Button and spinner share the end of the heading; show() makes one of them visible at a time.
    _refresh = refresh;
    _spinner = new ProgressRing(20, VpnColors::primary);
    head->addWidget(_refresh);
    head->addWidget(_spinner);

    auto *rows = new QWidget;
    auto *grid = new QVBoxLayout(rows);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(VpnSpacing::sm);
    // The address fits on one line; a long location wraps rather than being cut.
    const auto pair = [grid](Text label, bool wraps) {
        auto *line = new QHBoxLayout;
        line->setSpacing(VpnSpacing::md);
        line->addWidget(Widgets::text(std::move(label), VpnText::bodySecondary), 0, Qt::AlignTop);
        QLabel *value = wraps ? new QLabel : new ElidedLabel;
        value->setTextFormat(Qt::PlainText); // texts from outside, never markup
        VpnText::apply(value, VpnText::labelMedium);
        value->setAlignment(Qt::AlignRight | Qt::AlignTop);
        value->setWordWrap(wraps);
        line->addWidget(value, 1);
        grid->addLayout(line);
        return value;
    };
    _ip = pair(tx(QT_TR_NOOP("IP адрес")), false);
    _location = pair(tx(QT_TR_NOOP("Местоположение")), true);
    _ip->setObjectName(QStringLiteral("ipValue"));
    _location->setObjectName(QStringLiteral("locationValue"));
    _ip->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _fade = new QGraphicsOpacityEffect(rows);
    _fade->setOpacity(1.0);
    // The effect is enabled only for a fade. An enabled effect makes Qt paint the rows through an
    // offscreen image, which is needless at full opacity.
    _fade->setEnabled(false);
    rows->setGraphicsEffect(_fade);
    layout->addLayout(head);
    layout->addWidget(rows);
}

void ConnectionCard::show(const HomeState::Address &state)
{
    _refresh->setVisible(!state.loading);
    _spinner->setVisible(state.loading);
    // No fade for the first state, for a card that is not on screen, or when only the loading flag
    // or the location changed. The comparison needs the previous address, so _shownIp is updated
    // after it.
    if (state.ip != _shownIp && !_first && isVisible()) {
        _fade->setEnabled(true);
        auto *fade = new QPropertyAnimation(_fade, "opacity", this);
        fade->setDuration(250);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        connect(fade, &QPropertyAnimation::finished, this, [this] { _fade->setEnabled(false); });
        // The new texts are set further down in this same call, before control returns to the
        // event loop, so it is the new address that fades in. The animation deletes itself when it
        // stops.
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    _first = false;
    _shownIp = state.ip;
    _ip->setText(IpInfo::shown(state.ip));
    _location->setText(IpInfo::shown(state.location));
    // A text from outside: a tool tip that looks like markup would be shown as rich text.
    _location->setToolTip(IpInfo::shown(state.location).toHtmlEscaped());
}

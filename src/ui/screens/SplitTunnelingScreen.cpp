/*
 * Draws one card per routing mode from a fixed table, marks the stored mode as chosen and writes a
 * new choice back to the settings. A click does not touch the cards itself: it goes through
 * chooseMode to the settings, whose change signal leads to redraw, and that deletes the cards and
 * builds them afresh. The screen keeps no copy of the mode, so what is marked comes from the
 * stored settings alone. Because redraw deletes its cards on the spot, it must not run inside a
 * card's own click handler.
 */
#include "ui/screens/SplitTunnelingScreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "services/SettingsService.h"
#include "ui/Pages.h"
#include "ui/screens/CustomRoutingRulesScreen.h"
#include "ui/theme/Looks.h"
#include "ui/theme/VpnColors.h"
#include "ui/theme/VpnRadius.h"
#include "ui/theme/VpnSpacing.h"
#include "ui/theme/VpnText.h"
#include "ui/utils/SvgIcons.h"
#include "ui/utils/Widgets.h"
#include "ui/widgets/ScrollPage.h"
#include "ui/widgets/AppBar.h"
#include "ui/widgets/ClickableFrame.h"
#include "utils/DetachedTask.h"

namespace {
constexpr auto tx = translatedBy<SplitTunnelingScreen>;
struct ModeText
{
    SplitMode mode;
    const char *title; // SplitTunnelingScreen's, as the two below
    const char *description;
};
// Built during static initialisation, so it holds source strings that are merely marked for
// translation; redraw passes them to tr() each time it builds the cards. The context in the macro
// has to stay the class name, or tr() finds no translation. The order here is the order on the
// page.
const QList<ModeText> modes = {
    {SplitMode::vpnOnly, QT_TRANSLATE_NOOP("SplitTunnelingScreen", "Всё через VPN"),
     QT_TRANSLATE_NOOP("SplitTunnelingScreen", "Весь трафик идёт через VPN‑соединение.")},
    {SplitMode::russianDirect, QT_TRANSLATE_NOOP("SplitTunnelingScreen", "Российский трафик напрямую"),
     QT_TRANSLATE_NOOP("SplitTunnelingScreen", "Российские сайты и IP идут напрямую, остальное через VPN.")},
    {SplitMode::custom, QT_TRANSLATE_NOOP("SplitTunnelingScreen", "Пользовательские правила"),
     QT_TRANSLATE_NOOP("SplitTunnelingScreen", "Список доменов и подсетей, которые обходят VPN или всегда идут через него.")},
};

} // namespace

SplitTunnelingScreen::SplitTunnelingScreen(SettingsService &settings, Pages &pages, QWidget *parent)
    : QWidget(parent)
    , _settings(settings)
    , _pages(pages)
    , _cards(new QVBoxLayout)
    , _editRules(new QPushButton)
{
    setObjectName(QStringLiteral("SplitTunnelingScreen"));
    setAutoFillBackground(true);
    auto *bar = new AppBar(fixedText(QStringLiteral("Split Tunneling")));
    bar->setBack([this] { _pages.popPage(); });

    auto *banner = Widgets::infoBanner(tx(QT_TR_NOOP("Выберите, как маршрутизировать трафик через VPN. Эти настройки "
                                                     "применяются на Android и Windows через routing Xray Core.")),
                                       VpnText::bodyMedium);

    _editRules->setObjectName(QStringLiteral("editRulesButton"));
    Looks::text(_editRules, tx(QT_TR_NOOP("Редактировать правила")));
    Looks::icon(_editRules, QStringLiteral("assets/icons/route.svg"), VpnColors::primaryText, 18);
    // The first arg fills both %1 places, text and border, and the second fills the corner radius.
    Looks::follow(_editRules, [button = _editRules] {
        button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %1; "
                                             "border-radius: %2px; padding: 12px; font-size: 15px; font-weight: 600; }")
                                  .arg(VpnColors::primaryText().name())
                                  .arg(VpnRadius::button));
    });
    connect(_editRules, &QPushButton::clicked, this, &SplitTunnelingScreen::openRulesEditor);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(VpnSpacing::xl, VpnSpacing::lg, VpnSpacing::xl, VpnSpacing::xxl);
    column->setSpacing(VpnSpacing::md);
    column->addWidget(banner);
    _cards->setSpacing(VpnSpacing::md);
    column->addLayout(_cards);
    column->addWidget(_editRules);
    column->addStretch();
    Widgets::fillPage(this, bar, content);

    // Queued, so redraw runs from the event loop and not within the call that emitted the signal,
    // which may still be using what redraw deletes.
    connect(&_settings, &SettingsService::changed, this, &SplitTunnelingScreen::redraw, Qt::QueuedConnection);
    // Icon pixmaps are painted in the colours of the moment, so a change of look needs new cards,
    // not a repaint. This stays after the page is assembled: redraw may show the rules button, and
    // a widget shown without a parent opens as a window of its own.
    Looks::follow(this, [this] { redraw(); }); // the mode cards
}

void SplitTunnelingScreen::chooseMode(SplitMode mode)
{
    // Choosing the mode already stored ends here, without a write.
    if (mode == _settings.settings().splitModeValue())
        return;
    // The write is started and not waited for; the cards follow later, through the change signal.
    DetachedTask::start(_settings.setSplitMode(mode), QStringLiteral("routing mode"));
}

void SplitTunnelingScreen::openRulesEditor()
{
    _pages.pushPage(new CustomRoutingRulesScreen(_settings, _pages));
}

void SplitTunnelingScreen::redraw()
{
    const SplitMode current = _settings.settings().splitModeValue();
    // takeAt hands the item over to the caller, so both the card and its layout item have to be
    // deleted here. Deleting a card takes its labels and inner layouts along.
    while (QLayoutItem *item = _cards->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const ModeText &mode : modes) {
        const bool chosen = mode.mode == current;
        // The choice is put off to the next turn of the event loop, so the click handler has
        // returned before anything can delete the card. With the screen as the timer's context,
        // the call is dropped if the screen goes first. The mode is copied into the handler, as
        // the card outlives this loop.
        auto *card = new ClickableFrame([this, chosen, value = mode.mode] {
            if (!chosen)
                QTimer::singleShot(0, this, [this, value] { chooseMode(value); });
        });
        card->setObjectName(QStringLiteral("modeCard"));
        card->setProperty("mode", splitModeText(mode.mode));
        card->setProperty("chosen", chosen);
        card->setAccessibleName(tr(mode.title));
        // The theme draws it; the chosen card's thicker border takes the place of the
        // other cards' padding, so that its texts keep their place and their lines.
        card->setProperty("radioCard", true);
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(VpnSpacing::inset, VpnSpacing::inset, VpnSpacing::inset, VpnSpacing::inset);
        row->setSpacing(VpnSpacing::md);
        auto *radio = new QLabel;
        radio->setPixmap(SvgIcons::icon(chosen ? QStringLiteral("assets/icons/circle-dot.svg") : QStringLiteral("assets/icons/circle.svg"),
                                        chosen ? VpnColors::primary() : VpnColors::textSecondary(), 22));
        row->addWidget(radio, 0, Qt::AlignTop);
        auto *lines = new QVBoxLayout;
        lines->setSpacing(VpnSpacing::xs);
        lines->addWidget(Widgets::paragraph(tr(mode.title), VpnText::labelLarge));
        lines->addWidget(Widgets::paragraph(tr(mode.description), VpnText::bodySecondary));
        row->addLayout(lines, 1);
        auto *route = new QLabel;
        route->setPixmap(SvgIcons::icon(QStringLiteral("assets/icons/route.svg"), VpnColors::textSecondary(), 22));
        row->addWidget(route, 0, Qt::AlignTop);
        _cards->addWidget(card);
    }
    // A hidden button takes no room in the column, so in the other two modes the cards are
    // followed by the stretch.
    _editRules->setVisible(current == SplitMode::custom);
}

#include "ui/screens/SplitTunnelingScreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "services/SettingsService.h"
#include "ui/MyApp.h"
#include "ui/screens/CustomRoutingRulesScreen.h"
#include "ui/theme/VpnColors.h"
#include "ui/theme/VpnText.h"
#include "ui/utils/SvgIcons.h"
#include "ui/widgets/ScrollPage.h"
#include "ui/widgets/AppBar.h"
#include "ui/widgets/ClickableFrame.h"
#include "utils/DetachedTask.h"

namespace {
struct ModeText
{
    SplitMode mode;
    QString title;
    QString description;
};
const QList<ModeText> modes = {
    {SplitMode::vpnOnly, QStringLiteral("Всё через VPN"), QStringLiteral("Весь трафик идёт через VPN‑соединение.")},
    {SplitMode::russianDirect, QStringLiteral("Российский трафик напрямую"),
     QStringLiteral("Российские сайты и IP идут напрямую, остальное через VPN.")},
    {SplitMode::custom, QStringLiteral("Пользовательские правила"),
     QStringLiteral("Список доменов и подсетей, которые обходят VPN или всегда идут через него.")},
};

QLabel *label(const QString &value, VpnText::Role role)
{
    auto *result = new QLabel(value);
    VpnText::apply(result, role);
    result->setWordWrap(true);
    return result;
}
} // namespace

SplitTunnelingScreen::SplitTunnelingScreen(MyApp &app, QWidget *parent)
    : QWidget(parent)
    , _app(app)
    , _cards(new QVBoxLayout)
    , _editRules(new QPushButton(SvgIcons::qicon(QStringLiteral("assets/icons/route.svg"), VpnColors::primary, 18),
                                 QStringLiteral("Редактировать правила")))
{
    setObjectName(QStringLiteral("SplitTunnelingScreen"));
    setAutoFillBackground(true);
    auto *bar = new AppBar(QStringLiteral("Split Tunneling"));
    bar->setBack([this] { _app.popPage(); });

    auto *banner = new QFrame;
    banner->setObjectName(QStringLiteral("infoBanner"));
    banner->setStyleSheet(QStringLiteral("QFrame#infoBanner { background: %1; border-radius: 16px; }")
                              .arg(VpnColors::statusInfoBg().name(QColor::HexArgb)));
    auto *bannerRow = new QHBoxLayout(banner);
    bannerRow->setContentsMargins(16, 14, 16, 14);
    auto *infoIcon = new QLabel;
    infoIcon->setPixmap(SvgIcons::icon(SvgIcons::info, VpnColors::info, 22));
    bannerRow->addWidget(infoIcon, 0, Qt::AlignTop);
    bannerRow->addWidget(label(QStringLiteral("Выберите, как маршрутизировать трафик через VPN. Эти настройки применяются на "
                                              "Android и Windows через routing Xray Core."),
                               VpnText::bodyMedium),
                         1);

    _editRules->setObjectName(QStringLiteral("editRulesButton"));
    _editRules->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %1; "
                                             "border-radius: 14px; padding: 12px; font-size: 15px; font-weight: 600; }")
                                  .arg(VpnColors::primary.name()));
    connect(_editRules, &QPushButton::clicked, this, &SplitTunnelingScreen::openRulesEditor);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 24);
    column->setSpacing(12);
    column->addWidget(banner);
    _cards->setSpacing(12);
    column->addLayout(_cards);
    column->addWidget(_editRules);
    column->addStretch();
    auto *scroll = new ScrollPage(content);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(scroll, 1);

    connect(&_app.settings(), &SettingsService::changed, this, &SplitTunnelingScreen::redraw, Qt::QueuedConnection);
    redraw();
}

void SplitTunnelingScreen::chooseMode(SplitMode mode)
{
    if (mode == _app.settings().settings().splitModeValue())
        return;
    DetachedTask::start(_app.settings().setSplitMode(mode), QStringLiteral("routing mode"));
}

void SplitTunnelingScreen::openRulesEditor()
{
    _app.pushPage(new CustomRoutingRulesScreen(_app));
}

void SplitTunnelingScreen::redraw()
{
    const SplitMode current = _app.settings().settings().splitModeValue();
    while (QLayoutItem *item = _cards->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const ModeText &mode : modes) {
        const bool chosen = mode.mode == current;
        auto *card = new ClickableFrame([this, chosen, value = mode.mode] {
            if (!chosen)
                QTimer::singleShot(0, this, [this, value] { chooseMode(value); });
        });
        card->setObjectName(QStringLiteral("modeCard"));
        card->setProperty("mode", splitModeText(mode.mode));
        card->setProperty("chosen", chosen);
        card->setAccessibleName(mode.title);
        card->setStyleSheet(QStringLiteral("QFrame#modeCard { background: white; border: %1px solid %2; border-radius: 16px; }")
                                .arg(chosen ? 2 : 1)
                                .arg((chosen ? VpnColors::primary : VpnColors::border).name()));
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(14, 14, 14, 14);
        row->setSpacing(12);
        auto *radio = new QLabel;
        radio->setPixmap(SvgIcons::icon(chosen ? QStringLiteral("assets/icons/circle-dot.svg") : QStringLiteral("assets/icons/circle.svg"),
                                        chosen ? VpnColors::primary : VpnColors::textSecondary, 22));
        row->addWidget(radio, 0, Qt::AlignTop);
        auto *lines = new QVBoxLayout;
        lines->setSpacing(4);
        lines->addWidget(label(mode.title, VpnText::labelLarge));
        lines->addWidget(label(mode.description, VpnText::bodySecondary));
        row->addLayout(lines, 1);
        auto *route = new QLabel;
        route->setPixmap(SvgIcons::icon(QStringLiteral("assets/icons/route.svg"), VpnColors::textSecondary, 22));
        row->addWidget(route, 0, Qt::AlignTop);
        _cards->addWidget(card);
    }
    _editRules->setVisible(current == SplitMode::custom);
}

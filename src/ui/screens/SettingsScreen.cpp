/*
 * Builds a scrolling page of setting tiles in three groups plus three action buttons, and carries
 * each change to the service behind it. The constructor creates the switches and subtitles first,
 * then the tiles that hold them, then the page; values reach them through redraw(), which runs on
 * the settings service's changed signal. The switch slots, except the one for starting at login,
 * hand the new value over as a detached task. Coroutines that go on using the screen take a
 * QPointer to it and test it before touching it after a wait, because the page can be closed
 * meanwhile.
 */
#include "ui/screens/SettingsScreen.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "utils/BuildSettings.h"
#include "platform/FileManager.h"
#include "providers/AuthProvider.h"
#include "providers/VpnProvider.h"
#include "services/SettingsService.h"
#include "ui/Pages.h"
#include "ui/screens/DnsDialog.h"
#include "ui/screens/LanguageDialog.h"
#include "ui/screens/ThemeDialog.h"
#include "ui/screens/TrafficModeDialog.h"
#include "providers/ProtectionProvider.h"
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
#include "ui/widgets/MessageDialog.h"
#include "ui/widgets/ToggleSwitch.h"
#include "utils/DetachedTask.h"
#include "utils/LogPaths.h"
#include "utils/Logger.h"

using namespace std::chrono_literals;

namespace {
// Gives a Text, which widgets take at construction; tr() is used further down where a plain string
// is needed at once, as in the notices.
constexpr auto tx = translatedBy<SettingsScreen>;

// A settings tile: icon, title, optional subtitle, and at the end a control or a chevron.
// A tile with an action reacts to a press; a tile with a control leaves it to the control.
QWidget *tile(const QString &iconPath, ColorRole iconColor, const Text &title, QLabel *subtitle, QWidget *end,
              std::function<void()> action, const QString &name)
{
    // `end` decides whether the action can fire: with a control there the frame is not clickable,
    // so callers with a control pass an empty action. `subtitle` may be null, and then only the
    // title line is added.
    auto *frame = new ClickableFrame(std::move(action));
    frame->setObjectName(name);
    Looks::accessibleName(frame, title);
    frame->setClickable(end == nullptr);
    // The rule is tied to the object name because QLabel is itself a QFrame, and a plain QFrame
    // rule would also reach the labels inside. `name` therefore has to be a valid style sheet id.
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: transparent; border: none; }").arg(name));
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(VpnSpacing::lg, VpnSpacing::md, VpnSpacing::md, VpnSpacing::md);
    row->setSpacing(VpnSpacing::md);
    auto *icon = new QLabel;
    Looks::icon(icon, iconPath, iconColor, 22);
    icon->setFixedSize(22, 22);
    row->addWidget(icon);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(VpnSpacing::xxs);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(VpnSpacing::md);
    // Stretch 1 gives the title the free width, which pushes a control added later to the far end
    // of the line.
    titleLine->addWidget(Widgets::paragraph(title, VpnText::bodyLarge), 1);
    lines->addLayout(titleLine);
    if (subtitle)
        lines->addWidget(subtitle);
    row->addLayout(lines, 1);
    if (end) {
        // The control stands beside the title, so that the subtitle has the tile's whole
        // width and stays on one line.
        titleLine->addWidget(end, 0, Qt::AlignVCenter);
    } else {
        auto *chevron = new QLabel;
        Looks::icon(chevron, QStringLiteral("assets/icons/chevron-right.svg"), VpnColors::textSecondary, 20);
        row->addWidget(chevron);
    }
    return frame;
}

// Stacks the tiles in one card with a divider before each but the first: the four interface tiles
// get three dividers. An empty list gives an empty card.
QFrame *group(const QList<QWidget *> &tiles)
{
    auto *card = new QFrame;
    card->setProperty("card", true);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(VpnSpacing::none, VpnSpacing::xs, VpnSpacing::none, VpnSpacing::xs);
    column->setSpacing(0);
    for (int i = 0; i < tiles.size(); ++i) {
        if (i > 0) {
            auto *divider = new QFrame;
            divider->setProperty("divider", true);
            column->addWidget(divider);
        }
        column->addWidget(tiles[i]);
    }
    return card;
}

// An outlined button in a status colour: `color` for the icon and outline, `textColor` for
// its text.
QPushButton *actionButton(const QString &iconPath, ColorRole color, ColorRole textColor, Text text, const QString &name)
{
    auto *button = new QPushButton;
    Looks::text(button, std::move(text));
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    Looks::icon(button, iconPath, color, 20);
    // The colours are captured as roles and called inside the function, so each run takes their
    // current values; captured QColor values would stay as they were at construction.
    Looks::follow(button, [button, color, textColor] {
        // The four-argument arg() fills %1 to %4 in one pass, then the second arg() takes the
        // lowest marker left, %5. HexArgb keeps the alpha that a plain name() drops, which the
        // faint outline and the fainter hover background depend on.
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: %5px; "
                                             "padding: 14px; font-size: 15px; font-weight: 600; }"
                                             "QPushButton:hover { background: %4; }")
                                  .arg(VpnColors::surface().name(), textColor().name(),
                                       VpnColors::withOpacity(color(), 0.3).name(QColor::HexArgb),
                                       VpnColors::withOpacity(color(), 0.08).name(QColor::HexArgb))
                                  .arg(VpnRadius::button));
    });
    return button;
}
} // namespace

// `fileManager` and `protection` may be null: without the first, exporting an existing log ends in
// an error notice; without the second, the traffic mode and blocking tiles are left out. `asPage`
// only adds the back button to the bar.
SettingsScreen::SettingsScreen(AuthProvider &auth, VpnProvider &connection, SettingsService &settings,
                               FileManager *fileManager, ProtectionProvider *protection, Pages &pages, bool asPage,
                               QWidget *parent)
    : QWidget(parent)
    , _auth(auth)
    , _vpn(connection)
    , _settings(settings)
    , _fileManager(fileManager)
    , _pages(pages)
{
    setObjectName(QStringLiteral("SettingsScreen"));
    // A plain child widget paints no background by default, so whatever lies beneath the page
    // would show through.
    setAutoFillBackground(true);
    auto *bar = new AppBar(tx(QT_TR_NOOP("Настройки")));
    if (asPage)
        bar->setBack([this] {
            Logger::info(QStringLiteral("🔙 Кнопка назад нажата в настройках"));
            _pages.popPage();
        });

    _autoConnect = new ToggleSwitch;
    _autoConnect->setObjectName(QStringLiteral("autoConnectSwitch"));
    // The visible title is a separate label in the tile, so each switch gets the same words as its
    // accessible name; otherwise a screen reader would have only an unnamed switch.
    Looks::accessibleName(_autoConnect, tx(QT_TR_NOOP("Автоподключение")));
    connect(_autoConnect, &ToggleSwitch::switched, this, &SettingsScreen::setAutoConnect);
    _statistics = new ToggleSwitch;
    _statistics->setObjectName(QStringLiteral("statisticsSwitch"));
    Looks::accessibleName(_statistics, tx(QT_TR_NOOP("Показывать статистику")));
    connect(_statistics, &ToggleSwitch::switched, this, &SettingsScreen::setShowStatistics);
    _switchToWorking = new ToggleSwitch;
    _switchToWorking->setObjectName(QStringLiteral("switchToWorkingSwitch"));
    Looks::accessibleName(_switchToWorking, tx(QT_TR_NOOP("Переключаться на рабочий сервер")));
    connect(_switchToWorking, &ToggleSwitch::switched, this, &SettingsScreen::setSwitchToWorkingServer);
    _notifications = new ToggleSwitch;
    _notifications->setObjectName(QStringLiteral("notificationsSwitch"));
    Looks::accessibleName(_notifications, tx(QT_TR_NOOP("Уведомления")));
    connect(_notifications, &ToggleSwitch::switched, this, &SettingsScreen::setNotifications);
    // Made only where the service can start the client at login. Later code tests the pointer:
    // without the switch no tile is inserted, and redraw() and showEvent() skip it.
    if (_settings.canStartAtLogin()) {
        _startAtLogin = new ToggleSwitch;
        _startAtLogin->setObjectName(QStringLiteral("startAtLoginSwitch"));
        Looks::accessibleName(_startAtLogin, tx(QT_TR_NOOP("Запускать при входе в систему")));
        connect(_startAtLogin, &ToggleSwitch::switched, this, &SettingsScreen::setStartAtLogin);
    }
    // The subtitles and the version start empty and get their text in redraw(), as it depends on
    // the stored settings and the current language.
    _dnsSubtitle = Widgets::paragraph(QString(), VpnText::bodySmall);
    _dnsSubtitle->setObjectName(QStringLiteral("dnsSubtitle"));
    _themeSubtitle = Widgets::paragraph(QString(), VpnText::bodySmall);
    _themeSubtitle->setObjectName(QStringLiteral("themeSubtitle"));
    _languageSubtitle = Widgets::paragraph(QString(), VpnText::bodySmall);
    _languageSubtitle->setObjectName(QStringLiteral("languageSubtitle"));
    _version = Widgets::paragraph(QString(), VpnText::bodySecondary);
    _version->setWordWrap(false);
    _version->setObjectName(QStringLiteral("versionValue"));

    // Used here only for the host name under the site tile; openWebsite() reads the same setting
    // again when it opens a page.
    const QUrl website(BuildSettings::text(BuildSettings::websiteUrl));
    // Not const, unlike the two lists further down, because the optional tiles are added once the
    // fixed ones are in place.
    QList<QWidget *> vpnTiles{
        tile(SvgIcons::shield, VpnColors::primary, tx(QT_TR_NOOP("Автоподключение")),
             Widgets::paragraph(tx(QT_TR_NOOP("Подключаться автоматически при запуске")), VpnText::bodySmall), _autoConnect, {},
             QStringLiteral("autoConnectTile")),
        tile(QStringLiteral("assets/icons/zap.svg"), VpnColors::primary, tx(QT_TR_NOOP("Переключаться на рабочий сервер")),
             Widgets::paragraph(tx(QT_TR_NOOP("Если сервер перестал отвечать, подключиться к самому быстрому рабочему")),
                                VpnText::bodySmall),
             _switchToWorking, {}, QStringLiteral("switchToWorkingTile")),
        tile(SvgIcons::globe, VpnColors::primary, tx(QT_TR_NOOP("DNS сервер")), _dnsSubtitle, nullptr,
             [this] { openDnsDialog(); }, QStringLiteral("dnsTile")),
        tile(SvgIcons::settings, VpnColors::primary, tx(QT_TR_NOOP("Раздельное туннелирование")),
             Widgets::paragraph(tx(QT_TR_NOOP("Выбор режима маршрутизации")), VpnText::bodySmall), nullptr,
             [this] { _pages.openRoute(QStringLiteral("/split-tunneling")); }, QStringLiteral("splitTunnelingTile")),
    };
    // Also where the helper has gone since either was chosen: so that it can be turned off.
    const AppSettings chosen = _settings.settings();
    // Either stored choice is enough to keep these tiles. With blocking on and the helper gone,
    // isAvailable() is false but blockWithoutVpn() is true, so the switch that turns it off is
    // still there. A null `protection` leaves them out whatever is stored.
    if (protection && (protection->isAvailable() || chosen.blockWithoutVpn() || chosen.wholeSystem())) {
        // Takes the member pointer by reference and fills it in, so the switch is reachable from
        // redraw() afterwards. The slot comes as a member pointer because the three switches
        // differ only in name, title and slot.
        const auto toggle = [this](ToggleSwitch *&target, const char *name, const Text &title, void (SettingsScreen::*slot)(bool)) {
            target = new ToggleSwitch;
            target->setObjectName(QLatin1String(name));
            Looks::accessibleName(target, title);
            connect(target, &ToggleSwitch::switched, this, slot);
        };
        toggle(_blockWithoutVpn, "blockWithoutVpnSwitch", tx(QT_TR_NOOP("Блокировать интернет без VPN")),
               &SettingsScreen::setBlockWithoutVpn);
        toggle(_blockAlways, "blockAlwaysSwitch", tx(QT_TR_NOOP("Всегда, даже когда VPN выключен")),
               &SettingsScreen::setBlockAlways);
        toggle(_lanAccess, "lanAccessSwitch", tx(QT_TR_NOOP("Доступ к локальной сети")), &SettingsScreen::setLanAccess);
        _trafficModeSubtitle = Widgets::paragraph(QString(), VpnText::bodySmall);
        _trafficModeSubtitle->setObjectName(QStringLiteral("trafficModeSubtitle"));
        // Kept in a member, unlike the other tiles, because redraw() shows and hides it along with
        // the blocking setting.
        _blockAlwaysTile = tile(QStringLiteral("assets/icons/clock.svg"), VpnColors::primary,
                                tx(QT_TR_NOOP("Всегда, даже когда VPN выключен")),
                                Widgets::paragraph(tx(QT_TR_NOOP("Интернет только через VPN, пока блокировка не отключена")),
                                                   VpnText::bodySmall),
                                _blockAlways, {}, QStringLiteral("blockAlwaysTile"));
        vpnTiles << tile(QStringLiteral("assets/icons/route.svg"), VpnColors::primary, tx(QT_TR_NOOP("Режим подключения")),
                         _trafficModeSubtitle, nullptr, [this] { openTrafficModeDialog(); },
                         QStringLiteral("trafficModeTile"))
                 << tile(SvgIcons::shield, VpnColors::primary, tx(QT_TR_NOOP("Блокировать интернет без VPN")),
                         Widgets::paragraph(tx(QT_TR_NOOP("Ничего не уходит мимо VPN, даже если соединение оборвалось")),
                                            VpnText::bodySmall),
                         _blockWithoutVpn, {}, QStringLiteral("blockWithoutVpnTile"))
                 << _blockAlwaysTile
                 << tile(QStringLiteral("assets/icons/house.svg"), VpnColors::primary, tx(QT_TR_NOOP("Доступ к локальной сети")),
                         Widgets::paragraph(tx(QT_TR_NOOP("Принтеры, роутер и другие устройства дома")), VpnText::bodySmall),
                         _lanAccess, {}, QStringLiteral("lanAccessTile"));
    }
    if (_startAtLogin) {
        // Position 1 puts it right after the auto-connect tile. The index holds with or without
        // the protection tiles, since those are appended at the end.
        vpnTiles.insert(1, tile(QStringLiteral("assets/icons/power.svg"), VpnColors::primary,
                                tx(QT_TR_NOOP("Запускать при входе в систему")),
                                Widgets::paragraph(tx(QT_TR_NOOP("Открывается свёрнутым в трей")), VpnText::bodySmall), _startAtLogin, {},
                                QStringLiteral("startAtLoginTile")));
    }
    const QList<QWidget *> interfaceTiles{
        tile(QStringLiteral("assets/icons/languages.svg"), VpnColors::primary, tx(QT_TR_NOOP("Язык")), _languageSubtitle,
             nullptr, [this] { openLanguageDialog(); }, QStringLiteral("languageTile")),
        tile(QStringLiteral("assets/icons/sun-moon.svg"), VpnColors::primary, tx(QT_TR_NOOP("Тема")), _themeSubtitle, nullptr,
             [this] { openThemeDialog(); }, QStringLiteral("themeTile")),
        tile(SvgIcons::chartLine, VpnColors::primary, tx(QT_TR_NOOP("Показывать статистику")),
             Widgets::paragraph(tx(QT_TR_NOOP("Отображать скорость и трафик")), VpnText::bodySmall), _statistics, {},
             QStringLiteral("statisticsTile")),
        tile(QStringLiteral("assets/icons/bell.svg"), VpnColors::primary, tx(QT_TR_NOOP("Уведомления")),
             Widgets::paragraph(tx(QT_TR_NOOP("Обрыв и восстановление связи")), VpnText::bodySmall),
             _notifications, {}, QStringLiteral("notificationsTile")),
    };
    // The version tile passes its label as the end control, which also makes the tile unclickable.
    // The others pass null there, so they get a chevron and react to a press.
    const QList<QWidget *> aboutTiles{
        tile(SvgIcons::info, VpnColors::info, tx(QT_TR_NOOP("Версия")), nullptr, _version, {}, QStringLiteral("versionTile")),
        tile(SvgIcons::globe, VpnColors::primary, tx(QT_TR_NOOP("Сайт")), Widgets::paragraph(website.host(), VpnText::bodySmall), nullptr,
             [this] { openWebsite(QString()); }, QStringLiteral("websiteTile")),
        tile(QStringLiteral("assets/icons/file-text.svg"), VpnColors::primary, tx(QT_TR_NOOP("Политика конфиденциальности")),
             nullptr, nullptr, [this] { openWebsite(QStringLiteral("/privacy-policy")); }, QStringLiteral("privacyTile")),
        tile(QStringLiteral("assets/icons/gavel.svg"), VpnColors::primary, tx(QT_TR_NOOP("Договор оферты")), nullptr, nullptr,
             [this] { openWebsite(QStringLiteral("/public-offer")); }, QStringLiteral("offerTile")),
    };

    auto *clear = actionButton(QStringLiteral("assets/icons/brush-cleaning.svg"), VpnColors::warning, VpnColors::warningText,
                               tx(QT_TR_NOOP("Очистить кэш")), QStringLiteral("clearCacheButton"));
    auto *exportLog = actionButton(QStringLiteral("assets/icons/bug.svg"), VpnColors::info, VpnColors::infoText, tx(QT_TR_NOOP("Экспорт логов")),
                                   QStringLiteral("exportLogsButton"));
    auto *signOutButton = actionButton(QStringLiteral("assets/icons/log-out.svg"), VpnColors::danger, VpnColors::dangerText,
                                       tx(QT_TR_NOOP("Выйти из аккаунта")), QStringLiteral("signOutButton"));
    connect(clear, &QPushButton::clicked, this, &SettingsScreen::clearCache);
    connect(exportLog, &QPushButton::clicked, this, &SettingsScreen::exportLogs);
    connect(signOutButton, &QPushButton::clicked, this, &SettingsScreen::signOut);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(VpnSpacing::xl, VpnSpacing::lg, VpnSpacing::xl, VpnSpacing::xxl);
    column->setSpacing(VpnSpacing::row);
    // Headings land in the column in call order, so each call has to stand directly before the
    // group it names.
    const auto section = [column](Text title) {
        auto *heading = Widgets::paragraph(title, VpnText::labelSmall);
        heading->setContentsMargins(VpnSpacing::xs, VpnSpacing::sm, VpnSpacing::none, VpnSpacing::none);
        column->addWidget(heading);
    };
    section(tx(QT_TR_NOOP("VPN настройки")));
    column->addWidget(group(vpnTiles));
    section(tx(QT_TR_NOOP("Интерфейс")));
    column->addWidget(group(interfaceTiles));
    section(tx(QT_TR_NOOP("О приложении")));
    column->addWidget(group(aboutTiles));
    column->addSpacing(VpnSpacing::md);
    column->addWidget(clear);
    column->addWidget(exportLog);
    column->addWidget(signOutButton);
    // Takes up the spare height in a tall window, so the tiles keep their natural size and stay at
    // the top.
    column->addStretch();
    Widgets::fillPage(this, bar, content);

    // Hooked up after all the widgets exist, because redraw() writes to them without a null test,
    // apart from the optional ones.
    connect(&_settings, &SettingsService::changed, this, &SettingsScreen::redraw);
    Looks::follow(this, [this] { redraw(); }); // the subtitles in the current language
    // The version is read once per screen, after it is built.
    QTimer::singleShot(0, this, [this] {
        // Runs when control is back in the event loop; until then versionText() gives the loading
        // text. With `this` as the timer's context the call is dropped if the screen is destroyed
        // first.
        const QString version = QCoreApplication::applicationVersion();
        if (version.isEmpty()) {
            Logger::error(QStringLiteral("Failed to load package info: the application has no version"));
            // A flag of its own, because an empty _versionText already stands for a version that
            // has not been read yet.
            _versionUnknown = true;
        } else {
            _versionText = version;
            _buildNumber = BuildSettings::text(BuildSettings::buildNumber);
        }
        redraw();
    });
}

// Tells three states apart: version unknown, not read yet, and known. The flag is tested first
// because _versionText is empty in the unknown case too. Version 1.2.0 with build number 45 gives
// 1.2.0 (45); with an empty build number it gives 1.2.0 alone.
QString SettingsScreen::versionText() const
{
    if (_versionUnknown)
        return tr("Неизвестно");
    if (_versionText.isEmpty())
        return tr("Загрузка...");
    return _buildNumber.isEmpty() ? _versionText : _versionText + QStringLiteral(" (") + _buildNumber + QLatin1Char(')');
}

// Copies the service's state into the controls, so a change made elsewhere in the client shows
// here too. Apart from the version fields it reads nothing kept in the screen, and can run as
// often as needed.
void SettingsScreen::redraw()
{
    const AppSettings &settings = _settings.settings();
    _autoConnect->setOn(settings.autoConnect());
    _statistics->setOn(settings.showStatistics());
    _notifications->setOn(settings.notifications());
    _switchToWorking->setOn(settings.switchToWorkingServer());
    if (_startAtLogin)
        _startAtLogin->setOn(_settings.startsAtLogin());
    // One test covers _blockAlways, _blockAlwaysTile, _lanAccess and _trafficModeSubtitle as well,
    // since all of them are made in the same branch of the constructor. A control added to that
    // branch belongs in this block.
    if (_blockWithoutVpn) {
        _blockWithoutVpn->setOn(settings.blockWithoutVpn());
        _blockAlways->setOn(settings.blockAlways());
        // Blocking while the VPN is off only extends the basic blocking, so its tile is offered
        // only while that is on. Hiding the tile does not change the stored value.
        _blockAlwaysTile->setVisible(settings.blockWithoutVpn());
        _lanAccess->setOn(settings.lanAccess());
        _trafficModeSubtitle->setText(TrafficModeDialog::text(settings.wholeSystem()));
    }
    _dnsSubtitle->setText(DnsDialog::tileText(settings.dnsServer()));
    _themeSubtitle->setText(ThemeDialog::text(settings.theme()));
    _languageSubtitle->setText(LanguageDialog::text(settings.language()));
    _version->setText(versionText());
}

// Only the login entry is read again on showing; the other controls rely on the changed signal.
void SettingsScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The entry may have been changed outside the client since.
    if (_startAtLogin)
        _startAtLogin->setOn(_settings.startsAtLogin());
}

// Asked before a notice or a late answer is acted on: a coroutine may finish after the user has
// gone to another page, where its notice would be out of place. It needs a live screen, so callers
// test `self` for null first.
bool SettingsScreen::isShown() const
{
    return _pages.isPageShown(this);
}

void SettingsScreen::setAutoConnect(bool on)
{
    DetachedTask::start(_setAutoConnect(QPointer(this), on), QStringLiteral("Автоподключение"));
}

// A QCoro task runs at once up to its first wait, so `self` is still the calling screen in the
// first lines and is used there without a test. After the wait it may be null.
QCoro::Task<> SettingsScreen::_setAutoConnect(QPointer<SettingsScreen> self, bool on)
{
    Logger::info(QStringLiteral("⚙️ Автоподключение: %1").arg(on ? "true" : "false"));
    co_await self->_settings.setAutoConnect(on);
    // The notice comes after the write has finished. If the page has been closed by then, only the
    // notice is dropped; the setting has been passed on all the same.
    if (self && self->isShown())
        self->_pages.showNotice(on ? tr("Автоподключение включено") : tr("Автоподключение выключено"),
                                VpnColors::successStrong, 2s);
}

// Needs no guarded coroutine like the one for auto-connect: nothing in the screen is touched after
// the write, so the service's own task is started directly.
void SettingsScreen::setShowStatistics(bool on)
{
    Logger::info(QStringLiteral("⚙️ Показывать статистику: %1").arg(on ? "true" : "false"));
    DetachedTask::start(_settings.setShowStatistics(on), QStringLiteral("Показывать статистику"));
}

void SettingsScreen::setSwitchToWorkingServer(bool on)
{
    Logger::info(QStringLiteral("⚙️ Переключаться на рабочий сервер: %1").arg(on ? "true" : "false"));
    DetachedTask::start(_settings.setSwitchToWorkingServer(on), QStringLiteral("Переключаться на рабочий сервер"));
}

void SettingsScreen::setStartAtLogin(bool on)
{
    Logger::info(QStringLiteral("⚙️ Запуск при входе в систему: %1").arg(on ? "true" : "false"));
    // The service answers at once here, not through a task, so both outcomes are handled in line
    // and the screen needs no guard.
    if (!_settings.setStartAtLogin(on)) {
        _startAtLogin->setOn(_settings.startsAtLogin()); // the switch shows what the desktop has
        _pages.showNotice(tr("Не удалось изменить запуск при входе в систему"), VpnColors::dangerStrong, 3s);
        return;
    }
    _pages.showNotice(on ? tr("Запуск при входе в систему включён")
                         : tr("Запуск при входе в систему выключен"),
                      VpnColors::successStrong, 2s);
}

void SettingsScreen::setNotifications(bool on)
{
    Logger::info(QStringLiteral("⚙️ Уведомления: %1").arg(on ? "true" : "false"));
    DetachedTask::start(_settings.setNotifications(on), QStringLiteral("Уведомления"));
}

void SettingsScreen::openDnsDialog()
{
    DetachedTask::start(_chooseDns(QPointer(this)), QStringLiteral("DNS"));
}

// Asks for a DNS server, stores it and reports it. The dialog starts from the stored value, read
// before the wait.
QCoro::Task<> SettingsScreen::_chooseDns(QPointer<SettingsScreen> self)
{
    SettingsService *settings = &self->_settings;
    const std::optional<QString> value = co_await DnsDialog::ask(self->window(), settings->settings().dnsServer());
    // Stops if the dialog gave no value, the screen is gone, or another page is in front; the
    // stored server stays as it was in each case. The order matters, as isShown() can only be
    // asked of a live screen.
    if (!value || !self || !self->isShown())
        co_return;
    Logger::info(QStringLiteral("⚙️ DNS сервер изменен на: ") + *value);
    // `settings` was taken before the dialog opened, so this does not go through the screen. The
    // service has to outlive the task.
    co_await settings->setDnsServer(*value);
    if (self && self->isShown())
        self->_pages.showNotice(tr("DNS сервер изменен на ") + DnsDialog::tileText(*value), VpnColors::successStrong, 2s);
}

// Only passes the value on. The tile for blocking with the VPN off appears or goes in redraw(),
// once the service signals the change.
void SettingsScreen::setBlockWithoutVpn(bool on)
{
    DetachedTask::start(_settings.setBlockWithoutVpn(on), QStringLiteral("Блокировать интернет без VPN"));
}

void SettingsScreen::setBlockAlways(bool on)
{
    DetachedTask::start(_settings.setBlockAlways(on), QStringLiteral("Всегда, даже когда VPN выключен"));
}

void SettingsScreen::setLanAccess(bool on)
{
    DetachedTask::start(_settings.setLanAccess(on), QStringLiteral("Доступ к локальной сети"));
}

// The current mode is read as a flag, but the setter takes the dialog's answer as a string like
// the theme and language setters; that common signature is what lets the three dialogs share
// _storeChoice().
void SettingsScreen::openTrafficModeDialog()
{
    DetachedTask::start(_storeChoice(QPointer(this), new TrafficModeDialog(_settings.settings().wholeSystem(), window()),
                                     &SettingsService::setTrafficMode),
                        QStringLiteral("traffic mode"));
}

void SettingsScreen::openThemeDialog()
{
    DetachedTask::start(_storeChoice(QPointer(this), new ThemeDialog(_settings.settings().theme(), window()),
                                     &SettingsService::setTheme),
                        QStringLiteral("theme"));
}

void SettingsScreen::openLanguageDialog()
{
    DetachedTask::start(_storeChoice(QPointer(this), new LanguageDialog(_settings.settings().language(), window()),
                                     &SettingsService::setLanguage),
                        QStringLiteral("language"));
}

// Shared by the traffic mode, theme and language dialogs: waits for an answer and passes it to the
// given setter. Unlike _chooseDns() it does not ask isShown(), so a choice is stored even with
// another page in front, as long as the screen exists. Without a value nothing is written.
QCoro::Task<> SettingsScreen::_storeChoice(QPointer<SettingsScreen> self, ChoiceDialog *dialog,
                                           QCoro::Task<> (SettingsService::*store)(QString))
{
    SettingsService *settings = &self->_settings;
    const std::optional<QString> value = co_await ChoiceDialog::ask(dialog);
    // The inner parentheses are needed: a call binds tighter than ->*, so without them
    // store(*value) would be read first and would not compile.
    if (value && self)
        co_await (settings->*store)(*value);
}

// `path` replaces the whole path of the configured address while scheme and host stay, so it has
// to begin with a slash: "/public-offer" leads to that page of the site, and an empty string to
// its root.
void SettingsScreen::openWebsite(const QString &path)
{
    QUrl url(BuildSettings::text(BuildSettings::websiteUrl));
    url.setPath(path.isEmpty() ? QStringLiteral("/") : path);
    // An address that cannot be opened is silently left alone.
    _pages.openUrl(url);
}

void SettingsScreen::clearCache()
{
    DetachedTask::start(_clearCache(QPointer(this)), QStringLiteral("Очистить кэш"));
}

QCoro::Task<> SettingsScreen::_clearCache(QPointer<SettingsScreen> self)
{
    const int answer = co_await MessageDialog::ask(self->window(), tr("Очистить кэш?"),
                                                   tr("Это удалит временные файлы и может освободить место на устройстве."),
                                                   {{tr("Отмена"), QStringLiteral("text")}, {tr("Очистить"), QString()}});
    // Answers count from 0 in the order of the button list, so 0 is cancel and 1 confirms. Any
    // result but 1 leaves the cache alone, as does a page that was closed or covered while the
    // question stood open.
    if (answer != 1 || !self || !self->isShown())
        co_return;
    // Nothing is awaited from here on, so the check above still holds when the notice is shown.
    self->_vpn.clearCache();
    self->_pages.showNotice(tr("Кэш очищен"), VpnColors::successStrong, 2s);
}

void SettingsScreen::exportLogs()
{
    DetachedTask::start(_exportLogs(QPointer(this)), QStringLiteral("Экспорт логов"));
}

// Opens the folder with the log instead of making a copy. A missing log file is an expected case
// with its own notice; other failures raised as exceptions meet in the catch, which logs them and
// shows their text.
QCoro::Task<> SettingsScreen::_exportLogs(QPointer<SettingsScreen> self)
{
    Logger::info(QStringLiteral("📋 Экспорт логов..."));
    try {
        const QString path = LogPaths::getAppLogFile();
        if (!QFileInfo(path).isFile()) {
            if (self->isShown())
                self->_pages.showNotice(tr("Файл логов не найден"), VpnColors::dangerStrong, 2s);
            co_return;
        }
        // Tested after the file, so a missing log is reported as such even without a file manager.
        // Throwing here reuses the error path below.
        if (!self->_fileManager)
            throw std::runtime_error("no file manager");
        co_await self->_fileManager->revealFile(path);
        if (self && self->isShown())
            self->_pages.showNotice(tr("Папка с логами открыта"), VpnColors::successStrong, 3s, path);
        // Stands outside the test of `self`, so the success is logged even if the page was closed
        // while the folder was being opened.
        Logger::info(QStringLiteral("✅ Логи экспортированы: ") + path);
    } catch (const std::exception &e) {
        Logger::error(QStringLiteral("❌ Ошибка экспорта логов"), e);
        // The exception may have come out of the awaited call, after the page was closed, so the
        // screen is tested here as well.
        if (self && self->isShown())
            self->_pages.showNotice(tr("Ошибка: ") + QString::fromUtf8(e.what()), VpnColors::dangerStrong, 3s);
    }
}

void SettingsScreen::signOut()
{
    DetachedTask::start(_signOut(QPointer(this)), QStringLiteral("Выход из аккаунта"));
}

QCoro::Task<> SettingsScreen::_signOut(QPointer<SettingsScreen> self)
{
    // Fetched before the first wait, so the logout call is made on the provider itself and not
    // through the screen, which may go away while it runs.
    AuthProvider *auth = &self->_auth;
    const int answer = co_await MessageDialog::ask(
        self->window(), tr("Выйти из аккаунта?"),
        tr("Ключ доступа будет удалён с этого устройства. VPN соединение будет отключено."),
        {{tr("Отмена"), QStringLiteral("text")}, {tr("Выйти"), QStringLiteral("danger")}});
    // Only the second button, pressed while this page is still in front, goes on; otherwise the
    // key and the connection stay as they are.
    if (answer != 1 || !self || !self->isShown())
        co_return;
    // Catches a failed logout so that the reason can be shown if the page is still there. After a
    // successful one the screen is not touched at all, since it may have been replaced by then.
    try {
        Logger::info(QStringLiteral("🚪 Выход из аккаунта..."));
        // The signed-out state takes the window to the access key screen.
        co_await auth->logout();
        Logger::info(QStringLiteral("✅ Выход выполнен успешно"));
    } catch (const std::exception &e) {
        Logger::error(QStringLiteral("❌ Ошибка при выходе: ") + QString::fromUtf8(e.what()));
        if (self && self->isShown())
            self->_pages.showNotice(tr("Ошибка при выходе: ") + QString::fromUtf8(e.what()), VpnColors::dangerStrong, 3s);
    }
}

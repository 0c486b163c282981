#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QColor>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class AuthProvider;
class AuthService;
class FileManager;
class IpInfoService;
class MainNavigator;
class MainWindow;
class NoticeBar;
class ScreenContext;
class ServerProvider;
class SettingsService;
class SplitTunnelingService;
class StorageService;
class SubscriptionMonitorService;
class SubscriptionProvider;
class TrafficStatsService;
class TrayService;
class VpnProvider;
class XrayService;

// The application root: offers the holders to every screen, shows the first screen from
// the authentication state (a progress indicator while it initialises or signs out, the
// access key screen, or the main navigator), and keeps the page stack of the named
// routes "/auth", "/home" and "/split-tunneling". It owns the holders it creates (the
// authentication holder at once, the others on first use) and disposes them when it
// goes; the services must outlive it.
class MyApp : public QWidget
{
    Q_OBJECT

public:
    struct Services
    {
        StorageService &storage;
        SettingsService &settings;
        AuthService &auth;
        XrayService &xray;
        SplitTunnelingService &splitTunneling;
        IpInfoService &ipInfo;
        SubscriptionMonitorService &monitor;
        TrafficStatsService *trafficStats = nullptr;
        FileManager *fileManager = nullptr;
    };
    // Opens a URL with the system's handler; false when it could not.
    using UrlOpener = std::function<bool(const QUrl &)>;
    struct Options
    {
        std::chrono::milliseconds trayDelay{1500};
        std::chrono::milliseconds autoConnectDelay{1000};
        std::chrono::milliseconds exitPause{2000}; // after the disconnect of the exit procedure
    };

    MyApp(Services services, MainWindow &window, TrayService &tray, Options options, QWidget *parent = nullptr);
    MyApp(Services services, MainWindow &window, TrayService &tray, QWidget *parent = nullptr)
        : MyApp(services, window, tray, Options(), parent)
    {
    }
    ~MyApp() override;

    SettingsService &settings() const { return _services.settings; }
    SplitTunnelingService &splitTunneling() const { return _services.splitTunneling; }
    AuthProvider &authProvider();
    SubscriptionProvider &subscriptionProvider();
    VpnProvider &vpnProvider();
    ServerProvider &serverProvider();
    // Null until a screen or operation first asked for it.
    VpnProvider *existingVpnProvider() const { return _vpn.get(); }
    const Options &options() const { return _options; }
    MainWindow &window() const { return _window; }
    FileManager *fileManager() const { return _services.fileManager; }
    // Opens only http and https addresses; false for any other or when the opener fails.
    bool openUrl(const QUrl &url) const;
    void setUrlOpener(UrlOpener opener) { _urlOpener = std::move(opener); }
    TrayService &tray() const { return _tray; }

    // "/auth" and "/home" replace every page; "/split-tunneling" slides in on top.
    void openRoute(const QString &route);
    // Slides `page` in on top of the current one; the app takes it.
    void pushPage(QWidget *page);
    // Slides the top page out (never the first one).
    void popPage();
    bool isPageShown(const QWidget *page) const;
    QWidget *currentPage() const;
    // The main navigator, when it is the first page.
    MainNavigator *navigator() const;
    std::shared_ptr<ScreenContext> contextFor(QWidget *page);

    void showNotice(const QString &text, const QColor &color, std::chrono::milliseconds duration,
                    const QString &detail = {}, const QString &actionLabel = {}, std::function<void()> action = {});
    NoticeBar *notice() const { return _notice; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _onAuthChanged();
    void replacePages(QWidget *page);
    QWidget *buildRoute(const QString &route);

    Services _services;
    MainWindow &_window;
    TrayService &_tray;
    Options _options;
    std::unique_ptr<AuthProvider> _auth;
    std::unique_ptr<SubscriptionProvider> _subscription;
    std::unique_ptr<VpnProvider> _vpn;
    std::unique_ptr<ServerProvider> _servers;
    QList<QPointer<QWidget>> _pages; // bottom first
    NoticeBar *_notice;
    UrlOpener _urlOpener;
};

#pragma once

#include <memory>

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class AuthProvider;
class ChoiceDialog;
class FileManager;
class Pages;
class ProtectionProvider;
class QLabel;
class SettingsService;
class ToggleSwitch;
class VpnProvider;

// The user's choices and the account actions: auto-connect, DNS server, routing mode,
// language, statistics, the version and the website's pages, clearing the cache,
// showing the log file, signing out. A tab of the navigator, and a page of its own
// (with a back arrow) when the home screen opens it.
class SettingsScreen : public QWidget
{
    Q_OBJECT

public:
    // `fileManager` may be null (showing the log then fails with a notice); `protection`
    // too, and where it is (or the system has no helper, and neither is chosen) the kill
    // switch and whole-system mode are not offered.
    SettingsScreen(AuthProvider &auth, VpnProvider &connection, SettingsService &settings, FileManager *fileManager,
                   ProtectionProvider *protection, Pages &pages, bool asPage = false, QWidget *parent = nullptr);

    QString versionText() const;
    void redraw();

    void setAutoConnect(bool on);
    void setShowStatistics(bool on);
    void setSwitchToWorkingServer(bool on);
    void setNotifications(bool on);
    void setStartAtLogin(bool on);
    void setBlockWithoutVpn(bool on);
    void setBlockAlways(bool on);
    void setLanAccess(bool on);
    void openTrafficModeDialog();
    void openDnsDialog();
    void openThemeDialog();
    void openLanguageDialog();
    void openWebsite(const QString &path);
    void clearCache();
    void exportLogs();
    void signOut();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Each takes what it needs from `self` before its first wait, and checks `self` after.
    static QCoro::Task<> _setAutoConnect(QPointer<SettingsScreen> self, bool on);
    static QCoro::Task<> _chooseDns(QPointer<SettingsScreen> self);
    // Opens `dialog` and stores its answer, if any, through `store`.
    static QCoro::Task<> _storeChoice(QPointer<SettingsScreen> self, ChoiceDialog *dialog,
                                      QCoro::Task<> (SettingsService::*store)(QString));
    static QCoro::Task<> _clearCache(QPointer<SettingsScreen> self);
    static QCoro::Task<> _exportLogs(QPointer<SettingsScreen> self);
    static QCoro::Task<> _signOut(QPointer<SettingsScreen> self);
    bool isShown() const;

    AuthProvider &_auth;
    VpnProvider &_vpn;
    SettingsService &_settings;
    FileManager *_fileManager;
    Pages &_pages;
    ToggleSwitch *_autoConnect = nullptr;
    ToggleSwitch *_switchToWorking = nullptr;
    ToggleSwitch *_statistics = nullptr;
    ToggleSwitch *_notifications = nullptr;
    ToggleSwitch *_startAtLogin = nullptr; // none where the platform cannot
    // The kill switch and whole-system mode: none where the system has no helper.
    ToggleSwitch *_blockWithoutVpn = nullptr;
    ToggleSwitch *_blockAlways = nullptr;
    ToggleSwitch *_lanAccess = nullptr;
    QWidget *_blockAlwaysTile = nullptr;
    QLabel *_trafficModeSubtitle = nullptr;
    QLabel *_dnsSubtitle = nullptr;
    QLabel *_themeSubtitle = nullptr;
    QLabel *_languageSubtitle = nullptr;
    QLabel *_version = nullptr;
    QString _versionText; // until it is read: "Загрузка..."
    bool _versionUnknown = false; // read, and the application has none: "Неизвестно"
    QString _buildNumber;
};

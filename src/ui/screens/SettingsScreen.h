#pragma once

#include <memory>

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class MyApp;
class QLabel;
class ScreenContext;
class ToggleSwitch;

// The user's choices and the account actions: auto-connect, DNS server, routing mode,
// language, statistics, the version and the website's pages, clearing the cache,
// showing the log file, signing out. A tab of the navigator, and a page of its own
// (with a back arrow) when the home screen opens it.
class SettingsScreen : public QWidget
{
    Q_OBJECT

public:
    // `context` null: the screen is a page of its own.
    SettingsScreen(MyApp &app, std::shared_ptr<ScreenContext> context, bool asPage = false, QWidget *parent = nullptr);

    QString versionText() const;
    void redraw();

    void setAutoConnect(bool on);
    void setShowStatistics(bool on);
    void openDnsDialog();
    void openLanguage();
    void openWebsite(const QString &path);
    void clearCache();
    void exportLogs();
    void signOut();

private:
    static QCoro::Task<> _setAutoConnect(QPointer<SettingsScreen> self, MyApp *app, std::shared_ptr<ScreenContext> context, bool on);
    static QCoro::Task<> _chooseDns(QPointer<SettingsScreen> self, MyApp *app, std::shared_ptr<ScreenContext> context);
    static QCoro::Task<> _clearCache(QPointer<SettingsScreen> self, MyApp *app, std::shared_ptr<ScreenContext> context);
    static QCoro::Task<> _exportLogs(MyApp *app, std::shared_ptr<ScreenContext> context);
    static QCoro::Task<> _signOut(QPointer<SettingsScreen> self, MyApp *app, std::shared_ptr<ScreenContext> context);

    MyApp &_app;
    std::shared_ptr<ScreenContext> _context;
    ToggleSwitch *_autoConnect = nullptr;
    ToggleSwitch *_statistics = nullptr;
    QLabel *_dnsSubtitle = nullptr;
    QLabel *_version = nullptr;
    QString _versionText = QStringLiteral("Загрузка...");
    QString _buildNumber;
};

#pragma once

#include <chrono>
#include <functional>

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

class FileManager;
class MainWindow;
class Pages;
class QStackedWidget;
class BottomTabBar;
class Session;
class TrayService;

// Where a signed-in user lives: four tabs kept alive once shown (home, servers, status, settings)
// with a bottom bar, the close button turned into the exit dialog, the tray, and, after
// its first frame, the session's work at the start of a signed-in period.
class MainNavigator : public QWidget
{
    Q_OBJECT

public:
    struct Options
    {
        std::chrono::milliseconds trayDelay{1500};
        std::chrono::milliseconds exitPause{2000}; // after the disconnect of the exit procedure
    };

    MainNavigator(Session &session, FileManager *fileManager, Pages &pages, MainWindow &window, TrayService &tray,
                  Options options, QWidget *parent = nullptr);
    ~MainNavigator() override;

    int currentTab() const { return _currentTab; }
    void setCurrentTab(int index);
    // The tab's screen, built on first use: only home is built with the navigator.
    QWidget *tab(int index);
    BottomTabBar *tabBar() const { return _tabBar; }
    bool isTrayReady() const { return _trayReady; }
    bool isCloseHandlerRegistered() const { return _closeHandlerRegistered; }

    // The exit procedure: disconnect when connected (then a pause), remove the tray icon,
    // destroy the window. Always reaches the end, even when the navigator goes meanwhile.
    QCoro::Task<> exitApplication();

    static QString tabLabel(int index); // in the current language

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void startSignedInPeriodOnce();
    // The tray after its delay, the signed-in period, the window's close guard: once.
    void startOnce();
    // What the exit procedure needs, all of which outlives the navigator.
    struct Shell
    {
        Session *session;
        MainWindow *window;
        TrayService *tray;
        std::chrono::milliseconds exitPause;
    };
    static QCoro::Task<> _handleExit(QPointer<MainNavigator> navigator, Shell shell);
    static QCoro::Task<> _startDesktopFeatures(QPointer<MainNavigator> self);
    static QCoro::Task<> _onCloseRequested(QPointer<MainNavigator> self);
    void registerCloseHandler();
    bool isShownInApp() const;
    Shell shell() const;

    Session &_session;
    Pages &_pages;
    MainWindow &_window;
    TrayService &_tray;
    Options _options;
    QStackedWidget *_stack;
    QList<std::function<QWidget *()>> _tabFactories;
    QList<QWidget *> _tabs; // null until built
    BottomTabBar *_tabBar = nullptr;
    int _currentTab = 0;
    bool _started = false;
    bool _painted = false; // the first frame has been drawn
    bool _periodStarted = false;
    bool _trayReady = false;
    bool _closeHandlerRegistered = false;
    bool _closing = false;
};

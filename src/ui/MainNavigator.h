#pragma once

#include <memory>

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

class MyApp;
class QStackedWidget;
class QToolButton;
class ScreenContext;

// Where a signed-in user lives: four tabs kept alive (home, servers, status, settings)
// with a bottom bar, the close button turned into the exit dialog, the tray, and the
// work at the start of each signed-in period: monitoring, a server refresh and the
// automatic connection to the last server.
class MainNavigator : public QWidget
{
    Q_OBJECT

public:
    explicit MainNavigator(MyApp &app, QWidget *parent = nullptr);
    ~MainNavigator() override;

    int currentTab() const { return _currentTab; }
    void setCurrentTab(int index);
    QWidget *tab(int index) const;
    QToolButton *tabButton(int index) const { return _buttons.value(index); }
    bool isTrayReady() const { return _trayReady; }
    bool isCloseHandlerRegistered() const { return _closeHandlerRegistered; }
    std::shared_ptr<ScreenContext> context() const { return _context; }

    // The exit procedure: disconnect when connected (then a pause), remove the tray icon,
    // destroy the window. Always reaches the end; `navigator` may be gone already.
    static QCoro::Task<> _handleExit(QPointer<MainNavigator> navigator, MyApp *app);

    static const QStringList tabLabels;

protected:
    void showEvent(QShowEvent *event) override;

private:
    static QCoro::Task<> _startDesktopFeatures(QPointer<MainNavigator> self, MyApp *app);
    static QCoro::Task<> _afterFirstFrame(QPointer<MainNavigator> self, MyApp *app);
    static QCoro::Task<> _onCloseRequested(QPointer<MainNavigator> self, MyApp *app);
    void registerCloseHandler();
    void refreshButtons();
    bool isShownInApp() const;

    MyApp &_app;
    std::shared_ptr<ScreenContext> _context;
    QStackedWidget *_stack;
    QList<QToolButton *> _buttons;
    int _currentTab = 0;
    bool _started = false;
    bool _trayReady = false;
    bool _closeHandlerRegistered = false;
    bool _closing = false;
};

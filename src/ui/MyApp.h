#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include "ui/MainNavigator.h"
#include "ui/Pages.h"

class FileManager;
class MainWindow;
class NoticeBar;
class Session;
class TrayService;

// The application root: shows the first screen from the authentication state (a
// progress indicator while it initialises or signs out, the access key screen, or the
// main navigator), keeps the page stack of the named routes, and shows the notices
// nobody else owns (an expired subscription, a connection that ended by itself). A page
// pushed over another covers it: once slid in, the pages beneath are hidden (to the eye,
// the keyboard and assistive technology), focus moves into it, and Escape or its back
// button closes it, giving focus back to the control that opened it. Each
// screen it builds receives the holders it uses from the session; the session, window
// and tray must outlive the root.
class MyApp : public QWidget, public Pages
{
    Q_OBJECT

public:
    // Opens a URL with the system's handler; false when it could not.
    using UrlOpener = std::function<bool(const QUrl &)>;
    using Options = MainNavigator::Options;

    MyApp(Session &session, FileManager *fileManager, MainWindow &window, TrayService &tray, Options options,
          QWidget *parent = nullptr);
    MyApp(Session &session, FileManager *fileManager, MainWindow &window, TrayService &tray, QWidget *parent = nullptr)
        : MyApp(session, fileManager, window, tray, Options(), parent)
    {
    }
    ~MyApp() override;

    Session &session() const { return _session; }
    MainWindow &window() const { return _window; }
    TrayService &tray() const { return _tray; }
    void setUrlOpener(UrlOpener opener) { _urlOpener = std::move(opener); }

    void openRoute(const QString &route) override;
    void pushPage(QWidget *page) override;
    void popPage() override;
    bool isPageShown(const QWidget *widget) const override;
    // A new version was installed under the running one: says so until the user restarts
    // ("Перезапустить" runs `restart`) or closes the notice.
    void offerRestartAfterUpdate(std::function<void()> restart);
    void showNotice(const QString &text, ColorRole color, std::chrono::milliseconds duration,
                    const QString &detail = {}, const QString &actionLabel = {},
                    std::function<void()> action = {}) override;
    bool openUrl(const QUrl &url) const override;

    QWidget *currentPage() const;
    // The main navigator, when it is the first page.
    MainNavigator *navigator() const;
    NoticeBar *notice() const { return _notice; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void _onAuthChanged();
    // A notification from the tray icon, when the settings allow them and the window is
    // not the active one.
    void notifyFromTray(const QString &text);
    void replacePages(QWidget *page);
    // The pushed page is in place: the pages beneath go, its first control takes focus.
    void coverBeneath(QWidget *page);
    QWidget *buildRoute(const QString &route);

    Session &_session;
    FileManager *_fileManager;
    MainWindow &_window;
    TrayService &_tray;
    Options _options;
    QList<QPointer<QWidget>> _pages; // bottom first
    QHash<const QWidget *, QPointer<QWidget>> _openers; // the control focused when each page was pushed
    NoticeBar *_notice;
    UrlOpener _urlOpener;
};

/*
 * Keeps one widget filled with a stack of pages whose bottom page follows the sign-in state. Auth
 * changes end in _onAuthChanged, which swaps the whole stack through openRoute or replacePages;
 * other routes are pushed on top, slide in, and leave through popPage. Signals from the session,
 * its connection and its keeper become notices, tray notifications or both. The stack holds
 * guarded pointers, so a page destroyed elsewhere reads as null. The notice bar is a sibling of
 * the pages and has to be raised after each change of the stack.
 */
#include "ui/MyApp.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QResizeEvent>

#include "providers/AuthProvider.h"
#include "providers/ConnectionKeeper.h"
#include "providers/Session.h"
#include "providers/VpnProvider.h"
#include "services/SettingsService.h"
#include "ui/MainWindow.h"
#include "ui/ScreenBuilder.h"
#include "ui/screens/KeyInputScreen.h"
#include "ui/screens/LoadingScreen.h"
#include "ui/screens/ServerListScreen.h"
#include "ui/screens/SettingsScreen.h"
#include "ui/screens/SplitTunnelingScreen.h"
#include "ui/services/TrayService.h"
#include "ui/theme/VpnColors.h"
#include "ui/utils/PageTransitions.h"
#include "ui/widgets/NoticeBar.h"
#include "utils/LogCategories.h"

using namespace std::chrono_literals;

MyApp::MyApp(Session &session, FileManager *fileManager, MainWindow &window, TrayService &tray, Options options,
             QWidget *parent)
    : QWidget(parent)
    , _session(session)
    , _fileManager(fileManager)
    , _window(window)
    , _tray(tray)
    , _options(options)
    , _notice(new NoticeBar(this))
{
    setObjectName(QStringLiteral("appRoot"));
    connect(&_session.auth(), &AuthProvider::changed, this, &MyApp::_onAuthChanged);
    connect(&_session, &Session::alert, this, [this](const QString &text) {
        showNotice(text, VpnColors::dangerStrong, 5s);
        notifyFromTray(text);
    });
    connect(&_session.connection(), &VpnProvider::connectionLost, this, [this](const QString &reason) {
        showNotice(tr("Соединение прервано: ") + reason, VpnColors::dangerStrong, 4s);
        notifyFromTray(tr("Соединение прервано: ") + reason);
    });
    // A failed connect says why where the user is, in the interface's language.
    connect(&_session.connection(), &VpnProvider::failed, this, [this](const ConnectFailure &failure) {
        showNotice(failure.userText(), VpnColors::dangerStrong, 5s);
    });
    connect(&_session.connection(), &VpnProvider::proxyNotRestored, this, [this] {
        const QString text = tr("Не удалось вернуть ваши настройки прокси; попробуем снова при следующем запуске");
        showNotice(text, VpnColors::dangerStrong, 6s);
        notifyFromTray(text);
    });
    connect(&_session.connection(), &VpnProvider::coreOutdated, this, [this](const CoreVersion &core) {
        showNotice(tr("Ядро Xray устарело (%1): нужна версия %2 или новее").arg(core.number(), CoreVersion::realityMinimum().number()),
                   VpnColors::warningStrong, 8s);
    });
    const ConnectionKeeper &keeper = _session.keeper();
    connect(&keeper, &ConnectionKeeper::reconnected, this, [this](const QString &region) {
        showNotice(tr("Соединение восстановлено"), VpnColors::successStrong, 2s);
        notifyFromTray(tr("Соединение восстановлено: ") + region);
    });
    connect(&keeper, &ConnectionKeeper::switchedServer, this, [this](const QString &from, const QString &to) {
        const QString text = tr("Сервер %1 недоступен — подключено к %2").arg(from, to);
        showNotice(text, VpnColors::successStrong, 5s);
        notifyFromTray(text);
    });
    // Tray only, with no notice: while the window is active, this event shows nothing.
    connect(&keeper, &ConnectionKeeper::serverUnreachable, this, [this](const QString &region) {
        notifyFromTray(tr("Сервер недоступен: ") + region);
    });
    connect(&keeper, &ConnectionKeeper::gaveUp, this, [this](const QString &reason) {
        showNotice(reason, VpnColors::dangerStrong, 5s);
        notifyFromTray(reason);
    });
    // The signal reports later changes only, so the state that already exists is applied by hand;
    // this puts the first page on the stack.
    _onAuthChanged();
}

// Left to the QWidget base, child pages would be deleted after _pages, _openers and the other
// members are gone, although pages hold a reference to this object. Deleting a null entry does
// nothing.
MyApp::~MyApp()
{
    // Pages go first: they listen to the holders.
    for (const QPointer<QWidget> &page : std::as_const(_pages))
        delete page.data();
}

// Runs on each change and acts only when the bottom page has the wrong type, so a repeated signal
// leaves pushed pages alone: with settings over home and the user still signed in, nothing is
// rebuilt. Loading is tested first and wins over both other states.
void MyApp::_onAuthChanged()
{
    const AuthProvider &auth = _session.auth();
    // Signed in, the close button only asks, and the navigator can answer; in the other states
    // closing really ends the window.
    _window.setPreventClose(auth.isAuthenticated());
    QWidget *base = _pages.isEmpty() ? nullptr : _pages.first().data();
    if (auth.isLoading()) {
        // While signing in, the access key screen shows its own progress.
        if (!qobject_cast<KeyInputScreen *>(base) && !qobject_cast<LoadingScreen *>(base))
            replacePages(new LoadingScreen);
        return;
    }
    if (auth.isAuthenticated()) {
        if (!qobject_cast<MainNavigator *>(base))
            openRoute(QStringLiteral("/home"));
    } else if (!qobject_cast<KeyInputScreen *>(base)) {
        openRoute(QStringLiteral("/auth"));
        // Started to the tray, or hidden there: signing in needs the window.
        if (!_window.isVisible())
            _window.showAndFocus();
    }
}

// The screens are constructed without a parent, so the caller must pass the result to replacePages
// or pushPage, which adopt it. An unknown route gives null.
QWidget *MyApp::buildRoute(const QString &route)
{
    Session &session = _session;
    if (route == QLatin1String("/auth"))
        return ScreenBuilder::build(route, [&] { return new KeyInputScreen(session.auth(), *this); });
    if (route == QLatin1String("/home"))
        return ScreenBuilder::build(route, [&] { return new MainNavigator(session, _fileManager, *this, _window, _tray, _options); });
    if (route == QLatin1String("/split-tunneling"))
        return ScreenBuilder::build(route, [&] { return new SplitTunnelingScreen(session.settings(), *this); });
    if (route == QLatin1String("/servers"))
        return ScreenBuilder::build(route, [&] { return new ServerListScreen(session.servers(), &session.connection(), *this); });
    if (route == QLatin1String("/settings"))
        return ScreenBuilder::build(route, [&] {
            return new SettingsScreen(session.auth(), session.connection(), session.settings(), _fileManager, session.protection(), *this, true);
        });
    return nullptr;
}

void MyApp::openRoute(const QString &route)
{
    QWidget *page = buildRoute(route);
    if (!page) {
        qCWarning(lcUi).noquote() << "no such route:" << route;
        return;
    }
    // These two routes are the bottoms of the stack: opening one discards whatever was open, while
    // the others keep the page beneath to return to.
    if (route == QLatin1String("/auth") || route == QLatin1String("/home"))
        replacePages(page);
    else
        pushPage(page);
}

void MyApp::replacePages(QWidget *page)
{
    // Copied because _pages is overwritten next; the new page is shown before the old ones are
    // hidden, so no empty root appears between them.
    const QList<QPointer<QWidget>> old = _pages;
    _pages = {page};
    // The keys are raw addresses of pages about to be deleted, and a later page could get the same
    // address.
    _openers.clear();
    page->setParent(this);
    page->setGeometry(rect());
    page->show();
    _notice->raise();
    for (const QPointer<QWidget> &gone : old) {
        if (gone) {
            gone->hide();
            // Deferred, since the call may come from a handler of the very page being replaced,
            // which must still return.
            gone->deleteLater();
        }
    }
}

void MyApp::pushPage(QWidget *page)
{
    // Read before the page is shown and can take the focus. With nothing focused the entry is
    // null, and popPage falls back to the page beneath.
    _openers.insert(page, QPointer<QWidget>(QApplication::focusWidget()));
    page->setParent(this);
    page->setGeometry(rect());
    // The page beneath stays visible during the slide and would show through an unfilled
    // background.
    page->setAutoFillBackground(true);
    _pages.append(page);
    page->show();
    page->raise();
    _notice->raise();
    QAbstractAnimation *entering = PageTransitions::slideTransition(page, true);
    connect(entering, &QAbstractAnimation::finished, this, [this, guard = QPointer<QWidget>(page)] {
        if (guard)
            coverBeneath(guard);
    });
    entering->start(QAbstractAnimation::DeleteWhenStopped);
}

void MyApp::coverBeneath(QWidget *page)
{
    // Also holds when another page was pushed meanwhile: that page's own slide then hides this one
    // with the rest.
    if (currentPage() != page)
        return; // closed while it slid in
    for (const QPointer<QWidget> &beneath : std::as_const(_pages))
        if (beneath && beneath != page)
            beneath->hide();
    // Focus already inside the page, set by the page or by the user during the slide, is kept.
    const QWidget *focused = QApplication::focusWidget();
    if (focused && page->isAncestorOf(focused))
        return;
    // The first control of the page, in the order Tab visits them.
    for (QWidget *next = page->nextInFocusChain(); next && next != page; next = next->nextInFocusChain()) {
        // The focus chain is a ring through the whole window, so controls of other pages and of
        // the notice bar are skipped, and the loop ends on returning to the page.
        if (page->isAncestorOf(next) && next->isVisible() && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    // With no control to take it, the page itself holds focus, so an unhandled Escape still
    // travels up to keyPressEvent here.
    page->setFocus(Qt::OtherFocusReason);
}

void MyApp::popPage()
{
    if (_pages.size() < 2)
        return;
    // Taken off before the animation, so currentPage() already means the page beneath, and a
    // second call during the slide closes the next page, not this one again.
    QPointer<QWidget> page = _pages.takeLast();
    if (!page)
        return;
    // The page beneath shows again as this one starts to leave; focus goes back to the
    // control that opened it.
    if (QWidget *beneath = currentPage()) {
        beneath->show();
        page->raise();
        _notice->raise();
    }
    // Must follow the show() above: a control on a hidden page is not visible, and its focus would
    // not be restored.
    const QPointer<QWidget> opener = _openers.take(page);
    if (opener && opener->isVisible())
        opener->setFocus(Qt::OtherFocusReason);
    else if (QWidget *beneath = currentPage())
        beneath->setFocus(Qt::OtherFocusReason);
    page->clearFocus();
    QAbstractAnimation *leaving = PageTransitions::slideTransition(page, false);
    connect(leaving, &QAbstractAnimation::finished, page, &QObject::deleteLater);
    leaving->start(QAbstractAnimation::DeleteWhenStopped);
}

// Membership in the stack counts, not visibility: a widget on a page hidden beneath another still
// gives true. Null gives false.
bool MyApp::isPageShown(const QWidget *widget) const
{
    for (const QWidget *w = widget; w; w = w->parentWidget())
        for (const QPointer<QWidget> &shown : _pages)
            if (shown == w)
                return true;
    return false;
}

QWidget *MyApp::currentPage() const
{
    return _pages.isEmpty() ? nullptr : _pages.last().data();
}

MainNavigator *MyApp::navigator() const
{
    return _pages.isEmpty() ? nullptr : qobject_cast<MainNavigator *>(_pages.first().data());
}

void MyApp::notifyFromTray(const QString &text)
{
    // The window in front says it itself.
    if (!_session.settings().settings().notifications() || _window.isActiveWindow())
        return;
    _tray.showNotification(text);
}

void MyApp::offerRestartAfterUpdate(std::function<void()> restart)
{
    const QString text = tr("Установлена новая версия — перезапустите приложение");
    // The 24 hours convert to 86,400,000 ms.
    showNotice(text, VpnColors::primary, std::chrono::hours(24), QString(), tr("Перезапустить"), std::move(restart));
    notifyFromTray(text);
}

void MyApp::showNotice(const QString &text, ColorRole color, std::chrono::milliseconds duration,
                       const QString &detail, const QString &actionLabel, std::function<void()> action)
{
    _notice->show(text, color, duration, detail, actionLabel, std::move(action));
}

bool MyApp::openUrl(const QUrl &url) const
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    return _urlOpener ? _urlOpener(url) : QDesktopServices::openUrl(url);
}

void MyApp::keyPressEvent(QKeyEvent *event)
{
    // Escape that no control of the page took closes a pushed page (a dialog, a window of
    // its own, keeps its Escape).
    if (event->key() == Qt::Key_Escape && _pages.size() > 1) {
        popPage();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MyApp::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Hidden pages are resized too, so popPage can show them at once in the right size.
    for (const QPointer<QWidget> &page : std::as_const(_pages))
        if (page)
            page->setGeometry(rect());
}

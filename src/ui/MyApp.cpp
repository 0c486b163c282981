#include "ui/MyApp.h"

#include <QAbstractAnimation>
#include <QDesktopServices>
#include <QResizeEvent>

#include "providers/AuthProvider.h"
#include "providers/ServerProvider.h"
#include "providers/SubscriptionProvider.h"
#include "providers/VpnProvider.h"
#include "ui/MainNavigator.h"
#include "ui/MainWindow.h"
#include "ui/PageContext.h"
#include "ui/ScreenBuilder.h"
#include "ui/screens/KeyInputScreen.h"
#include "ui/screens/LoadingScreen.h"
#include "ui/screens/SplitTunnelingScreen.h"
#include "ui/utils/PageTransitions.h"
#include "ui/widgets/NoticeBar.h"
#include "utils/LogCategories.h"

MyApp::MyApp(Services services, MainWindow &window, TrayService &tray, Options options, QWidget *parent)
    : QWidget(parent)
    , _services(services)
    , _window(window)
    , _tray(tray)
    , _options(options)
    , _notice(new NoticeBar(this))
{
    setObjectName(QStringLiteral("appRoot"));
    // The root listens to the authentication holder, so it exists from the first frame.
    connect(&authProvider(), &AuthProvider::changed, this, &MyApp::_onAuthChanged);
    _onAuthChanged();
}

MyApp::~MyApp()
{
    // Pages go first: they hold the holders' signals.
    for (const QPointer<QWidget> &page : std::as_const(_pages))
        delete page.data();
    if (_servers)
        _servers->dispose();
    if (_vpn)
        _vpn->dispose();
    if (_subscription)
        _subscription->dispose();
    if (_auth)
        _auth->dispose();
}

AuthProvider &MyApp::authProvider()
{
    if (!_auth)
        _auth = std::make_unique<AuthProvider>(_services.auth, _services.storage, _services.monitor);
    return *_auth;
}

SubscriptionProvider &MyApp::subscriptionProvider()
{
    if (!_subscription)
        _subscription = std::make_unique<SubscriptionProvider>();
    return *_subscription;
}

VpnProvider &MyApp::vpnProvider()
{
    if (!_vpn) {
        _vpn = std::make_unique<VpnProvider>(_services.xray, _services.settings, _services.splitTunneling,
                                             _services.ipInfo);
        _vpn->attachTrafficStats(_services.trafficStats);
    }
    return *_vpn;
}

ServerProvider &MyApp::serverProvider()
{
    if (!_servers)
        _servers = std::make_unique<ServerProvider>(_services.storage, _services.auth);
    return *_servers;
}

void MyApp::_onAuthChanged()
{
    const AuthProvider &auth = authProvider();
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
    }
}

QWidget *MyApp::buildRoute(const QString &route)
{
    if (route == QLatin1String("/auth"))
        return ScreenBuilder::build(route, [this] { return new KeyInputScreen(*this); });
    if (route == QLatin1String("/home"))
        return ScreenBuilder::build(route, [this] { return new MainNavigator(*this); });
    if (route == QLatin1String("/split-tunneling"))
        return ScreenBuilder::build(route, [this] { return new SplitTunnelingScreen(*this); });
    return nullptr;
}

void MyApp::openRoute(const QString &route)
{
    QWidget *page = buildRoute(route);
    if (!page) {
        qCWarning(lcUi).noquote() << "no such route:" << route;
        return;
    }
    if (route == QLatin1String("/split-tunneling"))
        pushPage(page);
    else
        replacePages(page);
}

void MyApp::replacePages(QWidget *page)
{
    const QList<QPointer<QWidget>> old = _pages;
    _pages = {page};
    page->setParent(this);
    page->setGeometry(rect());
    page->show();
    _notice->raise();
    for (const QPointer<QWidget> &gone : old) {
        if (gone) {
            gone->hide();
            gone->deleteLater();
        }
    }
}

void MyApp::pushPage(QWidget *page)
{
    page->setParent(this);
    page->setGeometry(rect());
    page->setAutoFillBackground(true);
    _pages.append(page);
    page->show();
    page->raise();
    _notice->raise();
    PageTransitions::slideTransition(page, true)->start(QAbstractAnimation::DeleteWhenStopped);
}

void MyApp::popPage()
{
    if (_pages.size() < 2)
        return;
    QPointer<QWidget> page = _pages.takeLast();
    if (!page)
        return;
    QAbstractAnimation *leaving = PageTransitions::slideTransition(page, false);
    connect(leaving, &QAbstractAnimation::finished, page, &QObject::deleteLater);
    leaving->start(QAbstractAnimation::DeleteWhenStopped);
}

bool MyApp::isPageShown(const QWidget *page) const
{
    for (const QPointer<QWidget> &shown : _pages)
        if (shown == page)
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

std::shared_ptr<ScreenContext> MyApp::contextFor(QWidget *page)
{
    return std::make_shared<PageContext>(*this, page);
}

void MyApp::showNotice(const QString &text, const QColor &color, std::chrono::milliseconds duration,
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

void MyApp::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (const QPointer<QWidget> &page : std::as_const(_pages))
        if (page)
            page->setGeometry(rect());
}

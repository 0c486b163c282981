#include "providers/Session.h"

#include <QTimer>

#include "platform/SystemEvents.h"

#include <QCoroTimer>
#include <QPointer>

#include "platform/HeapRelease.h"
#include "providers/AuthProvider.h"
#include "providers/ServerProvider.h"
#include "providers/SubscriptionProvider.h"
#include "services/AuthService.h"
#include "services/SettingsService.h"
#include "services/SubscriptionMonitorService.h"
#include "providers/ProtectionProvider.h"
#include "services/core/ProxyCore.h"
#include "utils/DetachedTask.h"
#include "utils/LogCategories.h"
#include "utils/Logger.h"

namespace {
PublicAddressProvider::Options signedInLookups(PublicAddressProvider::Options options)
{
    options.lookUpAtStart = false;
    return options;
}
} // namespace

namespace {
// The keeper leaves a server out of reach by itself as the user's setting says (unless the
// options say otherwise).
ConnectionKeeper::Options withSwitchSetting(ConnectionKeeper::Options options, SettingsService &settings)
{
    if (!options.switchAllowed)
        options.switchAllowed = [&settings] { return settings.settings().switchToWorkingServer(); };
    return options;
}
} // namespace

Session::Session(Services services, Options options, QObject *parent)
    : QObject(parent)
    , _services(services)
    , _options(options)
    , _subscription(std::make_unique<SubscriptionProvider>())
    , _connection(std::make_unique<VpnProvider>(services.core, services.settings, options.connection))
    , _address(std::make_unique<PublicAddressProvider>(services.ipInfo, services.settings, *_connection,
                                                       signedInLookups(options.address)))
    , _auth(std::make_unique<AuthProvider>(services.auth, services.storage, services.monitor, *_connection,
                                           *_subscription))
    // The stored list is read and measured once the signed-in window is up, not before its
    // first frame.
    , _servers(std::make_unique<ServerProvider>(services.storage, services.auth, options.ping, false))
    , _connectivity(std::make_unique<ConnectivityCheck>(options.connectivity))
    , _health(std::make_unique<TunnelHealth>(*_connectivity, options.health))
    , _keeper(std::make_unique<ConnectionKeeper>(*_connection, *_servers, *_health, services.events,
                                                 withSwitchSetting(options.keeper, services.settings)))
{
    if (services.protection)
        _protection = std::make_unique<ProtectionProvider>(*services.protection, services.settings, *_connection);
    _connection->attachTrafficStats(services.trafficStats);
    if (services.realDelay)
        _servers->attachRealDelay(services.realDelay);
    // The health check asks through the connection's own health inbound.
    connect(&services.core, &ProxyCore::healthPortChanged, this,
            [check = _connectivity.get()](quint16 port) { check->setTunnelPort(port); });
    connect(&services.core, &ProxyCore::directPortChanged, this,
            [check = _connectivity.get()](quint16 port) { check->setDirectPort(port); });
    connect(&services.auth, &AuthService::serversStored, _servers.get(), &ServerProvider::acceptServers);
    // The user's proxy settings could not be confirmed back for several starts: said once.
    const auto abandoned = [this] {
        emit alert(tr("Не удалось вернуть настройки прокси — проверьте их в настройках системы"));
    };
    connect(&services.core, &ProxyCore::proxyRestoreAbandoned, this, abandoned);
    if (services.core.isProxyRestoreAbandoned())
        QTimer::singleShot(0, this, abandoned); // once the window listens
    // What the measurements found ages with the network.
    if (services.events) {
        connect(services.events, &SystemEvents::resumed, _servers.get(), &ServerProvider::noteNetworkChange);
        connect(services.events, &SystemEvents::networkChanged, _servers.get(), &ServerProvider::noteNetworkChange);
    }
    connect(_health.get(), &TunnelHealth::checked, _servers.get(), [this](bool ok) {
        if (const std::optional<ServerModel> current = _connection->currentServer(); ok && current)
            _servers->noteCarriesTraffic(current->id());
    });
    // Reading, fetching and parsing a list leaves megabytes freed behind once it is done.
    _heapRelease.setSingleShot(true);
    _heapRelease.setInterval(options.heapReleaseDelay);
    connect(&_heapRelease, &QTimer::timeout, this, [] { HeapRelease::returnFreeMemory(); });
    connect(&services.auth, &AuthService::serversStored, &_heapRelease, qOverload<>(&QTimer::start));
    // So does measuring thousands of servers (a socket and a timer each).
    connect(_servers.get(), &ServerProvider::changed, this, [this] {
        const bool busy = _servers->isLoading() || _servers->isPinging();
        if (_serversBusy && !busy)
            _heapRelease.start();
        _serversBusy = busy;
    });
    _heapRelease.start();
    connect(_subscription.get(), &SubscriptionProvider::changed, _servers.get(), &ServerProvider::reset);
    _services.monitor.onShowNotification = [this](const QString &text) { emit alert(text); };
    // Not a coroutine itself: a lambda's captures would dangle once it is replaced.
    _services.monitor.onSubscriptionExpired = [this] { return _signOutAfterExpiry(); };
}

Session::~Session()
{
    _services.monitor.stopMonitoring();
    _services.monitor.onShowNotification = nullptr;
    _services.monitor.onSubscriptionExpired = nullptr;
    _servers->dispose();
    _connection->dispose();
    _address->dispose();
    _health->stop();
    _subscription->dispose();
    _auth->dispose();
}

QCoro::Task<> Session::startSignedInPeriod()
{
    if (!_auth->isAuthenticated())
        co_return;
    const QPointer<Session> self(this);
    _servers->loadStored();
    // Which servers the core the client runs can carry.
    const std::optional<CoreVersion> core = co_await _services.core.coreVersion();
    if (!self)
        co_return;
    _servers->setCore(core);
    // The public address is first looked up for a signed-in user, as the window shows it.
    if (_address->ipInfo() == IpInfo::empty() && !_address->isLoading())
        DetachedTask::start(_address->update(), QStringLiteral("Ошибка при загрузке начальной IP информации"));
    if (_servers->hasServers() && !_servers->isPinging())
        DetachedTask::start(_servers->measurePingForAllServers(), QStringLiteral("Failed to measure ping on init"));
    co_await _auth->startMonitoringIfAuthenticated();
    if (!self)
        co_return;
    co_await _servers->refreshServers();
    if (!self)
        co_return;
    co_await _autoConnect();
}

QCoro::Task<> Session::_autoConnect()
{
    const AppSettings current = _services.settings.settings();
    if ((!current.autoConnect() && !_options.connectAtStart) || !current.lastConnectedServerId())
        co_return;
    const QString id = *current.lastConnectedServerId();
    const std::optional<ServerModel> server = _servers->server(id);
    if (!server)
        co_return;
    Logger::info(QStringLiteral("🔄 Автоподключение к серверу: ") + server->region());
    const QPointer<Session> self(this);
    co_await QCoro::sleepFor(_options.autoConnectDelay);
    // The list may have been replaced and the user may have signed out meanwhile.
    if (!self || !_auth->isAuthenticated() || _auth->isLoading()) {
        qCInfo(lcAuth) << "auto-connect dropped: signed out meanwhile";
        co_return;
    }
    const std::optional<ServerModel> listed = _servers->server(id);
    if (!listed) {
        qCInfo(lcAuth) << "auto-connect dropped: the server is no longer listed";
        co_return;
    }
    co_await _connection->connect(*listed);
}

QCoro::Task<> Session::_signOutAfterExpiry()
{
    qCInfo(lcAuth).noquote() << "🚪 Callback onSubscriptionExpired вызван";
    co_await _auth->logout();
}

#include "providers/PublicAddressProvider.h"

#include <QPointer>
#include <QTimer>

#include "providers/VpnProvider.h"
#include "services/IpInfoService.h"
#include "services/SettingsService.h"
#include "utils/DetachedTask.h"
#include "utils/Logger.h"
#include "utils/SignalWait.h"

PublicAddressProvider::PublicAddressProvider(IpInfoService &service, SettingsService &settings, VpnProvider &connection,
                                             Options options, QObject *parent)
    : QObject(parent)
    , _service(service)
    , _settings(settings)
    , _options(options)
{
    connect(&connection, &VpnProvider::routeChanged, this, [this](bool connected) {
        routeChanged(connected ? _options.refreshDelay : std::chrono::milliseconds(0));
    });
    // The location in the interface's language, asked again when the language changes.
    _service.setLanguage(settings.settings().language());
    connect(&settings, &SettingsService::changed, this, [this] {
        const QString before = _service.language();
        _service.setLanguage(_settings.settings().language());
        if (_service.language() != before)
            DetachedTask::start(update(), QStringLiteral("Ошибка при загрузке IP информации"));
    });
    // Once the current step of the event loop is over, not inside the constructor.
    if (_options.lookUpAtStart)
        QTimer::singleShot(0, this, [this] {
            DetachedTask::start(update(), QStringLiteral("Ошибка при загрузке начальной IP информации"));
        });
}

void PublicAddressProvider::notify()
{
    if (!_disposed)
        emit changed();
}

QCoro::Task<> PublicAddressProvider::update()
{
    const QPointer<PublicAddressProvider> self(this);
    if (_isLoading) {
        Logger::debug(QStringLiteral("PublicAddressProvider: a lookup is under way"));
        _followUp = true;
        // Waits for the running lookup (which then looks up once more for this caller) to
        // end, or for the holder to go.
        while (self && _isLoading)
            co_await SignalWait(this, &PublicAddressProvider::lookupFinished);
        co_return;
    }
    _isLoading = true;
    notify();
    bool again = true;
    while (again) {
        _followUp = false;
        _lookupPending = false; // the lookup for the state of now begins
        const quint64 state = _state;
        IpInfo info = IpInfo::error();
        try {
            Logger::info(QStringLiteral("🌍 [VpnProvider] Получение информации об IP..."));
            info = co_await _service.getIpInfoWithRetry();
            Logger::info(QStringLiteral("✅ [VpnProvider] IP информация обновлена: %1 (%2)").arg(info.ip(), info.fullLocation()));
        } catch (const std::exception &e) {
            Logger::error(QStringLiteral("❌ [VpnProvider] Ошибка при получении IP информации: ") + QString::fromUtf8(e.what()));
            info = IpInfo::error();
        }
        if (!self)
            co_return;
        // Looked up for a state that has passed: not the address of this one.
        const bool current = state == _state;
        if (current)
            _ipInfo = info;
        else
            Logger::debug(QStringLiteral("PublicAddressProvider: a lookup of an earlier connection state dropped"));
        again = !current || _followUp;
    }
    _isLoading = false;
    notify();
    emit lookupFinished();
}

void PublicAddressProvider::routeChanged(std::chrono::milliseconds lookupAfter)
{
    if (_disposed)
        return;
    // The client's own check of the proxy is of the old route too.
    _service.resetProxyCheck();
    ++_state;
    _ipInfo = IpInfo::empty();
    _lookupPending = true;
    notify();
    // A timer of the holder's own: it goes with the holder, and runs even if a disconnect
    // comes first (the lookup is then for that state).
    QTimer::singleShot(lookupAfter, this, [this] {
        if (!_disposed)
            DetachedTask::start(update(), QStringLiteral("❌ [VpnProvider] Ошибка при получении IP информации"));
    });
}

void PublicAddressProvider::dispose()
{
    _disposed = true;
    _service.dispose();
}

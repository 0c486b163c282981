/*
 * Turns Windows power and network notifications into the resumed() and networkChanged() signals.
 * install() hooks the native event filter for power messages and picks one source of network
 * changes, trying the next only when the one before gives nothing. IP Helper callbacks and the
 * address table's event both end in noteIpChange(), which restarts a single timer on the event
 * loop, so that a burst becomes one signal. The destructor withdraws the callbacks before the
 * members they use are destroyed.
 */
#include "platform/windows/WindowsSystemEvents.h"

#include <winsock2.h>
#include <ws2ipdef.h>
#include <iphlpapi.h>
#include <netioapi.h>
#include <windows.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QWinEventNotifier>

#include <chrono>

#include "utils/Logger.h"

struct WindowsSystemEvents::AddressTableWatch
{
    // The system keeps this structure's address while a request is pending. The watch is therefore
    // held on the heap and never moved.
    OVERLAPPED overlapped{};
    QWinEventNotifier notifier;
    ~AddressTableWatch();
};

namespace {
constexpr std::chrono::milliseconds settleTime{1000};

bool isLoopback(const NET_LUID &luid)
{
    return luid.Info.IfType == IF_TYPE_SOFTWARE_LOOPBACK;
}

void WINAPI interfaceChanged(PVOID context, PMIB_IPINTERFACE_ROW row, MIB_NOTIFICATION_TYPE type)
{
    // A null row cannot be checked for loopback and counts as a change. The callback runs on a
    // system thread, so it does no more than pass the news on.
    if (type != MibInitialNotification && !(row && isLoopback(row->InterfaceLuid)))
        static_cast<WindowsSystemEvents *>(context)->noteIpChange();
}

void WINAPI addressChanged(PVOID context, PMIB_UNICASTIPADDRESS_ROW row, MIB_NOTIFICATION_TYPE type)
{
    if (type != MibInitialNotification && !(row && isLoopback(row->InterfaceLuid)))
        static_cast<WindowsSystemEvents *>(context)->noteIpChange();
}
} // namespace

WindowsSystemEvents::WindowsSystemEvents(QObject *parent) : SystemEvents(parent)
{
}

WindowsSystemEvents::~WindowsSystemEvents()
{
    // Returns once no callback runs any more.
    if (_interfaceNotification)
        CancelMibChangeNotify2(_interfaceNotification);
    if (_addressNotification)
        CancelMibChangeNotify2(_addressNotification);
    // The application may already be gone when this object is destroyed late in shutdown.
    if (_installed && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool WindowsSystemEvents::install()
{
    if (!_installed && QCoreApplication::instance()) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        _installed = true;
    }
    // The IP Helper is tried only when the first source returns false, so a change is not
    // announced by both. The result is true only if power messages and network changes are both
    // covered.
    const bool network = watchNetworkInformation(false) || watchIpChanges();
    return network && _installed;
}

bool WindowsSystemEvents::watchIpChanges()
{
    // A second install() must not register the callbacks again: the first handles would be
    // overwritten and could no longer be cancelled.
    if (_interfaceNotification || _addressNotification)
        return true;
    _settle.setSingleShot(true);
    // Each change restarts the interval: changes at 0, 0.4 and 0.9 s give one signal at about 1.9
    // s.
    _settle.setInterval(settleTime);
    connect(&_settle, &QTimer::timeout, this, [this] {
        Logger::info(QStringLiteral("System events: the network changed"));
        emit networkChanged();
    });
    HANDLE interfaces = nullptr;
    HANDLE addresses = nullptr;
    const DWORD interfacesWatched = NotifyIpInterfaceChange(AF_UNSPEC, &interfaceChanged, this, FALSE, &interfaces);
    const DWORD addressesWatched = NotifyUnicastIpAddressChange(AF_UNSPEC, &addressChanged, this, FALSE, &addresses);
    if (interfacesWatched == NO_ERROR)
        _interfaceNotification = interfaces;
    if (addressesWatched == NO_ERROR)
        _addressNotification = addresses;
    // One of the two registrations is enough to go on with; a partial failure is not logged.
    if (_interfaceNotification || _addressNotification)
        return true;
    // Wine answers both without a handle and never calls back; its address table's change
    // event (the older API, IPv4 only) it does signal.
    if (watchAddressTable())
        return true;
    Logger::warning(QStringLiteral("System events: network changes go unnoticed (IP Helper errors %1, %2)")
                        .arg(interfacesWatched)
                        .arg(addressesWatched));
    return false;
}

bool WindowsSystemEvents::watchAddressTable()
{
    if (!_addressTable) {
        _addressTable = std::make_unique<AddressTableWatch>();
        // An auto-reset event: the wait that sees the signal also clears it, so one change does
        // not activate the notifier again and again.
        _addressTable->overlapped.hEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (!_addressTable->overlapped.hEvent) {
            _addressTable.reset();
            return false;
        }
        _addressTable->notifier.setHandle(_addressTable->overlapped.hEvent);
        connect(&_addressTable->notifier, &QWinEventNotifier::activated, this, [this] {
            // A request reports a single change and is then used up, so without arming it again
            // later changes would be missed.
            noteIpChange();
            armAddressTable();
        });
    }
    if (!armAddressTable()) {
        _addressTable.reset();
        return false;
    }
    _addressTable->notifier.setEnabled(true);
    return true;
}

bool WindowsSystemEvents::armAddressTable()
{
    // This handle belongs to the system and must not be closed; the change is signalled through
    // the OVERLAPPED's event instead.
    HANDLE ignored = nullptr;
    const DWORD armed = NotifyAddrChange(&ignored, &_addressTable->overlapped);
    // For an overlapped request, "pending" is the success code.
    return armed == ERROR_IO_PENDING;
}

WindowsSystemEvents::AddressTableWatch::~AddressTableWatch()
{
    // The order matters: the notifier stops waiting first, then the pending request is withdrawn,
    // and only then is the event they both use closed.
    notifier.setEnabled(false);
    CancelIPChangeNotify(&overlapped);
    CloseHandle(overlapped.hEvent);
}

void WindowsSystemEvents::noteIpChange()
{
    // From the system's thread: the timer belongs to the event loop's.
    QMetaObject::invokeMethod(&_settle, qOverload<>(&QTimer::start), Qt::QueuedConnection);
}

bool WindowsSystemEvents::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "windows_generic_MSG")
        return false;
    const MSG *msg = static_cast<const MSG *>(message);
    // Every top-level window of ours receives the broadcast: one resume is announced once,
    // after the current message.
    if (msg->message == WM_POWERBROADCAST && msg->wParam == PBT_APMRESUMEAUTOMATIC) {
        // The unsigned difference survives the tick count's wrap after about 49.7 days: from
        // 0xFFFFFF00 to 0x00000100 it is 512 ms, still the same resume. Zero in `_lastResume`
        // means none has been announced yet.
        const DWORD now = GetTickCount();
        if (_lastResume == 0 || now - _lastResume > 1000) {
            _lastResume = now;
            Logger::info(QStringLiteral("System events: resumed from sleep"));
            QMetaObject::invokeMethod(this, &SystemEvents::resumed, Qt::QueuedConnection);
        }
    }
    return false;
}

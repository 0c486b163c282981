#pragma once

#include <QAbstractNativeEventFilter>
#include <QTimer>

#include <memory>

#include "platform/SystemEvents.h"

// Resume from WM_POWERBROADCAST (PBT_APMRESUMEAUTOMATIC), which Windows sends to the
// top-level windows and Qt hands to native event filters. Network changes from Qt's network
// information where the build's Qt has a backend for it (Network List Manager, an MSVC
// build), else from the IP Helper API: an interface's state or a unicast address changed
// (loopback's aside). Those come on a system thread in bursts (a network switch gives
// several): they reach the event loop queued and settle for a second before one
// networkChanged() is announced. Where those two give nothing (Wine), the address table's
// change event of the older API.
class WindowsSystemEvents : public SystemEvents, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    explicit WindowsSystemEvents(QObject *parent = nullptr);
    ~WindowsSystemEvents() override;

    bool install() override;
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    // Called by the IP Helper's callbacks (any thread): a change, announced once it settles.
    void noteIpChange();

private:
    bool watchIpChanges();
    // NotifyAddrChange's event, armed again after each change.
    bool watchAddressTable();
    bool armAddressTable();
    struct AddressTableWatch;

    bool _installed = false;
    void *_interfaceNotification = nullptr; // HANDLE of NotifyIpInterfaceChange
    void *_addressNotification = nullptr;   // HANDLE of NotifyUnicastIpAddressChange
    std::unique_ptr<AddressTableWatch> _addressTable;
    QTimer _settle;
    unsigned long _lastResume = 0; // tick count of the last one announced
};

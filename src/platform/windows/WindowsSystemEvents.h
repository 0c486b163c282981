#pragma once

#include <QAbstractNativeEventFilter>

#include "platform/SystemEvents.h"

// Resume from WM_POWERBROADCAST (PBT_APMRESUMEAUTOMATIC), which Windows sends to the
// top-level windows and Qt hands to native event filters; network changes from Qt's
// network information (Network List Manager).
class WindowsSystemEvents : public SystemEvents, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    using SystemEvents::SystemEvents;
    ~WindowsSystemEvents() override;

    bool install() override;
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    bool _installed = false;
    unsigned long _lastResume = 0; // tick count of the last one announced
};

#pragma once

#include "platform/SystemEvents.h"

// Resume from logind's PrepareForSleep(false) on the system bus; network changes from
// Qt's network information (NetworkManager).
class LinuxSystemEvents : public SystemEvents
{
    Q_OBJECT

public:
    using SystemEvents::SystemEvents;

    bool install() override;

private slots:
    void onPrepareForSleep(bool sleeping);
};

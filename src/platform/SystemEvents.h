#pragma once

#include <QObject>

// What happens to the machine under a standing connection and can leave the core's
// connections stale: the machine woke from sleep, or the network changed (it came back,
// went away, or moved to another medium). One implementation per OS; each delivers its
// signals on the event loop.
class SystemEvents : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~SystemEvents() override = default;

    // Starts listening; false when the platform refused some of it (the rest still works).
    virtual bool install() = 0;

signals:
    void resumed();
    void networkChanged();

protected:
    // The network part, the same on every OS: Qt's network information, when a backend
    // is there. False without one (said in the log when `sayWhenMissing`).
    bool watchNetworkInformation(bool sayWhenMissing = true);
};

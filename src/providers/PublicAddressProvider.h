#pragma once

#include <chrono>

#include <QCoroTask>
#include <QObject>

#include "models/IpInfo.h"

class IpInfoService;
class SettingsService;
class VpnProvider;

// The observable holder of the public address the user shows to the world and its
// location: looked up at start (unless told otherwise), again after each connect (a moment
// later, once the tunnel carries traffic), disconnect and loss of the connection, and when
// the interface's language changes (the location is in it). changed() follows every
// change; after dispose() nobody is notified. The services and the connection holder must
// outlive it.
class PublicAddressProvider : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        std::chrono::milliseconds refreshDelay{3000}; // after a connect
        bool lookUpAtStart = true; // else the first lookup waits for update()
    };

    PublicAddressProvider(IpInfoService &service, SettingsService &settings, VpnProvider &connection, Options options,
                          QObject *parent = nullptr);

    // The address of the current state (connected or not); empty while the lookup for a
    // new state is awaited.
    const IpInfo &ipInfo() const { return _ipInfo; }
    bool isLoading() const { return _isLoading || _lookupPending; }

    // Looks the address up; with a lookup under way, one more follows it and this resolves
    // when that is done. A result that belongs to an earlier state (a connect or
    // disconnect came meanwhile) is dropped and looked up again.
    QCoro::Task<> update();
    void dispose();

signals:
    void changed();
    // A lookup, with those that followed it, is over.
    void lookupFinished();

private:
    // The connection's route changed: the address shown belongs to the old one.
    void routeChanged(std::chrono::milliseconds lookupAfter);
    void notify();

    IpInfoService &_service;
    SettingsService &_settings;
    Options _options;
    IpInfo _ipInfo = IpInfo::empty();
    bool _isLoading = false;
    bool _lookupPending = false; // a state changed, its lookup not yet begun
    bool _followUp = false;      // asked for while one ran
    quint64 _state = 0;          // a new one on each change of route
    bool _disposed = false;
};

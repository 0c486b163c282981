#pragma once

#include <QUrl>

#include "services/diversion/Diversion.h"

class ProtectionHelper;
class ProxyCore;

// Every program's traffic through the core (the privileged helper's transparent route);
// the system proxy stays as the user set it. Applied only once the helper has shown that
// the core's own traffic is marked (its connection to the server never enters the
// transparent path): one request through the health inbound makes the core reach the
// server, then the helper's counters are read. Whatever was applied goes when it cannot
// be shown. Essential: without it there is no connection.
class WholeSystemDiversion : public Diversion
{
    Q_OBJECT

public:
    // `core` tells the health inbound's port; `checkUrl` empty: the build's connectivity address.
    WholeSystemDiversion(ProtectionHelper &helper, ProxyCore &core, QUrl checkUrl = {}, QObject *parent = nullptr);

    QCoro::Task<bool> apply() override;
    bool isEssential() const override { return true; }
    QCoro::Task<bool> release() override;
    QCoro::Task<> recoverAfterCrash() override;
    QCoro::Task<> settle() override { co_return; }
    bool releaseNow() override { return !_applied; }
    bool isApplied() const override { return _applied; }

private:
    ProtectionHelper &_helper;
    ProxyCore &_core;
    QUrl _checkUrl;
    bool _applied = false;
};

#pragma once

#include "services/core/ProxyCore.h"

class Diversion;
class PerAppRouting;

// The connection's steps around a core: the core connects, then the diversion points the
// user's traffic at it; a disconnect takes the diversion away before the core stops, and
// a core that ends by itself has it taken away right after the status says so. Connected
// only once both stand (a diversion that is not essential may fail: systemProxyFailed()).
// What a crashed run left is put away core first. `core` and `diversion` must outlive it.
class DivertedCore : public ProxyCore
{
    Q_OBJECT

public:
    DivertedCore(ProxyCore &core, Diversion &diversion, QObject *parent = nullptr);

    using ProxyCore::connect;
    QCoro::Task<bool> connect(ServerModel server, RoutingPlan plan) override;
    QCoro::Task<bool> disconnect() override;
    void dispose() override;

    VpnStatus status() const override { return _status; }
    const std::optional<ServerModel> &currentServer() const override { return _core.currentServer(); }
    const std::optional<QString> &lastError() const override;
    const std::optional<ConnectFailure> &lastFailure() const override;
    std::optional<std::chrono::milliseconds> connectionDuration() const override;
    quint16 healthPort() const override { return _core.healthPort(); }
    bool systemProxyFailed() const override { return _diversionFailed; }
    QCoro::Task<std::optional<CoreVersion>> coreVersion() override { return _core.coreVersion(); }
    const std::optional<CoreVersion> &knownCoreVersion() const override { return _core.knownCoreVersion(); }
    int removeLeftoverConfigFolders() override { return _core.removeLeftoverConfigFolders(); }
    QCoro::Task<> recoverAfterCrash() override;
    void endSessionNow() override;
    bool isProxyRestoreAbandoned() const override { return _restoreAbandoned; }

    // Resolves once the diversion's changes already under way (a recovery at start-up, a
    // switch) are done. The way out awaits it after disconnecting.
    QCoro::Task<> settle();
    // The way out's last resort, once the ordinary one has run: when what the diversion
    // changed is still not back, puts it back synchronously. True when it is back or there
    // was nothing to do.
    bool restoreNow();
    // The per-application list applied after connecting when the plan asks for it;
    // optional, must outlive this.
    void setPerAppRouting(PerAppRouting *apps) { _perApp = apps; }
    // The diversion of a plan asking for whole-system mode; optional, must outlive this.
    void setWholeSystemDiversion(Diversion *diversion) { _wholeSystem = diversion; }

private:
    void onCoreStatusChanged();
    QCoro::Task<> releaseAfterLoss();
    QCoro::Task<> release();
    void setStatus(VpnStatus status);

    ProxyCore &_core;
    Diversion &_diversion;
    Diversion *_wholeSystem = nullptr;
    Diversion *_active = &_diversion; // the one the standing connection applied
    VpnStatus _status = VpnStatus::disconnected;
    bool _inStep = false; // a connect or disconnect of ours runs: it sets the status itself
    bool _diversionFailed = false;
    bool _restoreAbandoned = false;
    PerAppRouting *_perApp = nullptr;
    bool _perAppApplied = false;
    // Why a connect failed after the core stood (the core ended while traffic was pointed
    // at it, or an essential diversion failed); the core's own otherwise.
    std::optional<QString> _lastError;
    std::optional<ConnectFailure> _failure;
};

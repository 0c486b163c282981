#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QStringList>

#include "services/core/CoreRecord.h"
#include "services/core/ProxyCore.h"
#include "utils/Json.h"

class CoreProcess;
class CoreProcessControl;

// Runs the one Xray core of the connection. connect() checks that no other program holds
// the local ports, writes the configuration into a fresh "xray_" temporary folder, starts
// the core and waits for its SOCKS port (then removes the file: the core has read it);
// disconnect() stops it and removes the folder. When the core exits without being asked
// to, the status becomes error. Only the core this client started is ever killed: a
// record of it (CoreRecord) lets a later run find one a crash left behind. How traffic
// reaches the core is not its business (services/diversion). `control` must outlive it.
class XrayCore : public ProxyCore
{
    Q_OBJECT

public:
    // The error of a core that ended without a failure line of its own.
    static const QString terminatedMessage;

    struct Options
    {
        QStringList executableCandidates; // empty: beside the program, then (off Windows) the PATH
        QString coreRecordPath;           // empty: CoreRecord::defaultFilePath()
        // The SOCKS port is probed first after firstPoll, then at twice the last wait up to
        // pollInterval, until startBudget has passed: a core that opens its port in a few
        // milliseconds is seen within about as many.
        std::chrono::milliseconds firstPoll{1};
        std::chrono::milliseconds pollInterval{50};
        std::chrono::milliseconds startBudget{10000};
        std::chrono::milliseconds stopTimeout{5000};
    };

    XrayCore(CoreProcessControl &control, Options options, QObject *parent = nullptr);
    explicit XrayCore(CoreProcessControl &control, QObject *parent = nullptr) : XrayCore(control, Options{}, parent) {}
    ~XrayCore() override;

    using ProxyCore::connect;
    QCoro::Task<bool> connect(ServerModel server, RoutingPlan plan) override;
    QCoro::Task<bool> disconnect() override;
    void dispose() override;

    VpnStatus status() const override { return _status; }
    const std::optional<ServerModel> &currentServer() const override { return _currentServer; }
    const std::optional<QString> &lastError() const override { return _lastError; }
    const std::optional<ConnectFailure> &lastFailure() const override { return _failure; }
    std::optional<std::chrono::milliseconds> connectionDuration() const override;
    quint16 healthPort() const override { return _healthPort; }
    // Asked of the core once per program file (kept by its path and modification time).
    QCoro::Task<std::optional<CoreVersion>> coreVersion() override;
    const std::optional<CoreVersion> &knownCoreVersion() const override { return _coreVersion; }
    // Removes the "xray_" folders of earlier runs from the temporary folder: only folders
    // of this user, never the one a running core of ours was given. Returns how many went.
    int removeLeftoverConfigFolders() override;

    // Kills the core a crashed run of this client left behind and removes that core's
    // configuration folder and the measurements' folders whose process is gone. Another
    // running instance's core is left alone.
    QCoro::Task<> recoverAfterCrash() override;
    void endSessionNow() override;
    // Removes this user's "xray_probe_" folders (they hold up to a batch of servers' user
    // ids) whose process is gone. Returns how many went.
    int removeLeftoverProbeFolders();
    // The folder of the running core's configuration, if any.
    std::optional<QString> configPath() const { return _configPath; }
    // Who starts the core for a plan; by default a child of this process. The privileged
    // helper's runner is one (services/core/HelperCoreProcess).
    using Launcher = std::function<CoreProcess *(const RoutingPlan &plan, QObject *parent)>;
    void setLauncher(Launcher launcher) { _launcher = std::move(launcher); }
    // The direct inbound's port of a connection through the helper; 0 otherwise.
    quint16 directPort() const { return _directPort; }

    // The places searched for the core, in order.
    static QStringList defaultExecutableCandidates(const QString &executableName);
    // Those, then the system's own core where `control` names one.
    static QStringList executableCandidates(const CoreProcessControl &control);
    // The first candidate that is a file.
    static std::optional<QString> findExecutable(const QStringList &candidates);
    // Writes a core's configuration as config.json into a new folder of the temporary
    // folder named after `folderPattern` (QTemporaryDir's form, "xray_XXXXXX"), 0700, the
    // file 0600: it holds the servers' user ids, which the core must read in the clear.
    // Throws std::runtime_error when it cannot.
    static QString saveConfig(const Json &config, const QString &folderPattern);

private:
    QCoro::Task<> _connectCore(Json config);
    QCoro::Task<> _freeLocalPorts();
    QCoro::Task<std::optional<quint16>> _firstBusyPort() const;
    QCoro::Task<> _startCore(QString executable);
    QCoro::Task<bool> _waitForConnection();
    QCoro::Task<> _disconnectCore();
    QCoro::Task<> _stopCore();
    void _handleUnexpectedExit();
    void _cleanupConfig();
    QCoro::Task<bool> _isSocksPortInUse() const;
    bool _cleanupOwnLeftovers();
    void _handleLine(const QString &line, bool errorChannel);
    void _releaseCore();
    void _setStatus(VpnStatus status);

    CoreProcessControl &_control;
    Options _options;
    CoreRecord _record;
    std::optional<CoreVersion> _coreVersion;
    QString _coreVersionOf; // the program file and its modification time it was asked of

    VpnStatus _status = VpnStatus::disconnected;
    std::optional<ServerModel> _currentServer;
    std::optional<QString> _lastError;
    std::optional<QString> _failureLine; // the core's last line saying "failed"
    std::optional<ConnectFailure> _failure;
    std::optional<ConnectFailure> _startFailure; // why the wait for the SOCKS port ended
    quint16 _healthPort = 0;
    quint16 _directPort = 0;
    RoutingPlan _plan;
    Launcher _launcher;
    QPointer<CoreProcess> _core;
    std::optional<QString> _configPath;
    std::optional<QDateTime> _connectedAt;
};

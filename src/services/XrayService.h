#pragma once

#include <chrono>
#include <optional>

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QStringList>

#include "models/ConnectFailure.h"
#include "models/CoreVersion.h"
#include "models/ServerModel.h"
#include "models/VpnStatus.h"
#include "models/routing/CustomRouteRule.h"
#include "services/CoreRecord.h"
#include "services/ProxySwitch.h"
#include "services/XrayConfigGenerator.h"
#include "utils/Json.h"

class CoreProcessControl;
class SystemProxy;

// Owns the one Xray core child process. connect() checks that no other program holds the
// local ports, writes the configuration into a fresh "xray_" temporary folder, starts the
// core, waits for its SOCKS port (then removes the file: the core has read it) and points
// the system proxy at it; disconnect() undoes all of that and puts the user's own proxy
// back. The core is watched: when it exits without being asked to, the proxy goes back
// and the status becomes error. Only the core this client started is ever killed, and
// the proxy is switched back only when this client switched it on. Everything runs on the event loop;
// one connect or disconnect at a time is the caller's business (the status test of
// connect aside). `proxy` and `control` must outlive the service.
class XrayService : public QObject
{
    Q_OBJECT

public:
    // The error of a core that ended without a failure line of its own.
    static const QString terminatedMessage;

    struct Options
    {
        QStringList executableCandidates; // empty: beside the program, then (off Windows) the PATH
        QString coreRecordPath;           // empty: CoreRecord::defaultFilePath()
        QString proxyBackupPath;          // empty: ProxySwitch::defaultFilePath()
        // The SOCKS port is probed first after firstPoll, then at twice the last wait up to
        // pollInterval, until startBudget has passed: a core that opens its port in a few
        // milliseconds is seen within about as many.
        std::chrono::milliseconds firstPoll{1};
        std::chrono::milliseconds pollInterval{50};
        std::chrono::milliseconds startBudget{10000};
        std::chrono::milliseconds stopTimeout{5000};
    };

    XrayService(SystemProxy &proxy, CoreProcessControl &control, Options options, QObject *parent = nullptr);
    XrayService(SystemProxy &proxy, CoreProcessControl &control, QObject *parent = nullptr)
        : XrayService(proxy, control, Options{}, parent)
    {
    }
    ~XrayService() override;

    // True when connected. Refused (false, nothing changed) while connecting or connected.
    QCoro::Task<bool> connect(ServerModel server, QList<CustomRouteRule> customRules, QString dnsServer,
                              SplitMode splitMode);
    // True when disconnected, or already disconnected.
    QCoro::Task<bool> disconnect();
    // Start-up clean-up after a crashed run of this client: kills the core it left behind,
    // removes that core's configuration folder and the measurements' folders whose
    // process is gone, and puts the user's own proxy back.
    // Another running instance's core and proxy are left alone. Never throws.
    QCoro::Task<> cleanupOrphanedCore();
    // Resolves once the system proxy changes already under way (a recovery at start-up,
    // a switch) are done. The way out awaits it after disconnecting.
    QCoro::Task<> settleSystemProxy();
    // Removes the "xray_" folders of earlier runs from the temporary folder: only folders
    // of this user, never the one a running core of ours was given. Returns how many went.
    int removeLeftoverConfigFolders();
    // Removes this user's "xray_probe_" folders (they hold up to a batch of servers' user
    // ids) whose process is gone. Returns how many went.
    int removeLeftoverProbeFolders();
    // The start-up recovery of this run gave up (proxyRestoreAbandoned() was emitted).
    bool isProxyRestoreAbandoned() const { return _proxyRestoreAbandoned; }
    // Starts a disconnect when not disconnected, without waiting for it.
    void dispose();
    // The desktop session is ending and the process will be ended right after this returns
    // (Windows after WM_ENDSESSION): puts the user's proxy back and ends the core,
    // synchronously. Where the platform leaves time for the ordinary way out, nothing.
    void endSessionNow();
    // The way out's last resort, once the ordinary one has run: when the user's proxy is
    // still not back (a switch-back that did not read back as theirs), puts it back
    // synchronously. True when it is back or there was nothing to do.
    bool restoreProxyNow();

    std::optional<std::chrono::milliseconds> connectionDuration() const;
    VpnStatus status() const { return _status; }
    const std::optional<ServerModel> &currentServer() const { return _currentServer; }
    const std::optional<QString> &lastError() const { return _lastError; }
    // The same as a code with its detail, for the screens.
    const std::optional<ConnectFailure> &lastFailure() const { return _failure; }
    // The loopback port of the connection's health inbound (requests through it reach the
    // server whatever the routing says); 0 before the first connect.
    quint16 healthPort() const { return _healthPort; }
    // Connected, but the system proxy could not be switched on (the local proxy works).
    bool systemProxyFailed() const { return _proxyFailed; }
    // The core this client runs and its version: asked of the core itself once per
    // program file (kept by its path and modification time); none when it cannot be told.
    QCoro::Task<std::optional<CoreVersion>> coreVersion();
    // The last version known, without asking.
    const std::optional<CoreVersion> &knownCoreVersion() const { return _coreVersion; }
    // The folder of the running core's configuration, if any.
    std::optional<QString> configPath() const { return _configPath; }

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

signals:
    // After every change of status().
    void statusChanged();
    // Switching the proxy back did not leave the user's own settings in place; the copy is
    // kept, and the next switch-back or start tries again.
    void proxyNotRestored();
    // The start-up recovery gave up forcing the user's saved proxy settings back (they
    // could not be confirmed for ProxySwitch::restoreStarts starts).
    void proxyRestoreAbandoned();
    // A connect to a REALITY server with an Xray older than such servers accept (the
    // connection is still tried).
    void coreOutdated(const CoreVersion &version);
    // A connect chose the port of its health inbound (the HTTP inbound's when none could
    // be had), before the core starts.
    void healthPortChanged(quint16 port);

private:
    QCoro::Task<> _connectCore(Json config);
    QCoro::Task<> _freeLocalPorts();
    QCoro::Task<std::optional<quint16>> _firstBusyPort() const;
    QCoro::Task<> _startCore(QString executable);
    QCoro::Task<bool> _waitForConnection();
    QCoro::Task<> _disconnectCore();
    QCoro::Task<> _switchProxyBack();
    QCoro::Task<> _stopXrayProcess();
    QCoro::Task<> _handleUnexpectedExit();
    void _cleanupConfig();
    QCoro::Task<bool> _isSocksPortInUse() const;
    bool _cleanupOwnLeftovers();
    void _readOutput(QProcess::ProcessChannel channel);
    void _handleLine(const QString &line, QProcess::ProcessChannel channel);
    void _onCoreFinished();
    void _releaseProcess();
    void _setStatus(VpnStatus status);

    CoreProcessControl &_control;
    Options _options;
    CoreRecord _record;
    ProxySwitch _proxySwitch;
    bool _proxyRestoreAbandoned = false;
    std::optional<CoreVersion> _coreVersion;
    QString _coreVersionOf; // the program file and its modification time it was asked of

    VpnStatus _status = VpnStatus::disconnected;
    std::optional<ServerModel> _currentServer;
    std::optional<QString> _lastError;
    std::optional<QString> _failureLine; // the core's last line saying "failed"
    std::optional<ConnectFailure> _failure;
    std::optional<ConnectFailure> _startFailure; // why the wait for the SOCKS port ended
    bool _proxyFailed = false;
    quint16 _healthPort = 0;
    QPointer<QProcess> _xrayProcess;
    std::optional<QString> _configPath;
    std::optional<QDateTime> _connectedAt;
    QByteArray _partialLine[2]; // per channel
};

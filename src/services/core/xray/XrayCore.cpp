/*
 * Drives a single proxy core process through its life with coroutines: connect() builds a
 * configuration and hands it to _connectCore(), which frees the ports, saves the file, starts the
 * process and waits for the SOCKS port. _status gates the whole flow, since it decides whether a
 * new connect() is refused and whether an exit counts as unexpected. The output lines gathered by
 * _handleLine() feed _lastError and _failureLine, from which the reasons for a failure are taken.
 * The on-disk record follows the process from before its start to its end, and the recovery
 * methods use it to find what an earlier run left.
 */
#include "services/core/xray/XrayCore.h"

#include <QRegularExpression>

#include <QCoroTimer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include "models/LocalPorts.h"
#include "platform/CoreProcessControl.h"
#include "services/core/CoreProcess.h"
#include "services/core/xray/XrayConfigGenerator.h"
#include "utils/FreePorts.h"
#include "utils/HostLookup.h"
#include "utils/JsonFields.h"
#include "utils/LogCategories.h"
#include "utils/Logger.h"
#include "utils/SignalWait.h"
#include "utils/TcpProbe.h"

using namespace std::chrono_literals;

namespace {
// A failure of the supervisor itself; its text form carries the "Exception: " prefix.
class CoreError : public std::runtime_error
{
public:
    // The message travels as UTF-8 inside runtime_error, while the typed failure rides beside it
    // and ends up in lastFailure().
    CoreError(const QString &message, ConnectFailure failure)
        : std::runtime_error(message.toStdString()), _failure(std::move(failure))
    {
    }
    // fromUtf8() mirrors toStdString() in the constructor, so non-ASCII messages such as the
    // Cyrillic one in _connectCore() come back intact.
    QString textForm() const { return QStringLiteral("Exception: ") + QString::fromUtf8(what()); }
    const ConnectFailure &failure() const { return _failure; }

private:
    ConnectFailure _failure;
};

QString portBusyMessage(quint16 port)
{
    return QStringLiteral("Failed to free port %1. Please restart the application.").arg(port);
}
const QString timeoutMessage = QStringLiteral("Connection timeout: SOCKS proxy not available");

// The match is case-sensitive: "failed to listen" counts, while "Failed to listen" does not. A
// true result has weight, because it can end the wait for the SOCKS port early.
bool isFailureLine(const QString &line)
{
    return line.contains(QLatin1String("failed"));
}

// Wider than isFailureLine(): a line with "rejected" may become _lastError but never _failureLine,
// so it is not taken as the reason the core ended.
bool isErrorLine(const QString &line)
{
    return isFailureLine(line) || line.contains(QLatin1String("error")) || line.contains(QLatin1String("rejected"));
}
} // namespace

// _record reads _options rather than the parameter, which has been moved from by then. This relies
// on _options being declared before _record in the class, because members are initialised in
// declaration order.
XrayCore::XrayCore(CoreProcessControl &control, Options options, QObject *parent)
    : ProxyCore(parent)
    , _control(control)
    , _options(std::move(options))
    , _record(_options.coreRecordPath.isEmpty() ? CoreRecord::defaultFilePath() : _options.coreRecordPath)
{
    if (_options.executableCandidates.isEmpty())
        _options.executableCandidates = executableCandidates(_control);
}

// A destructor cannot co_await, so the core is killed outright instead of going through
// _stopCore(). The record is cleared only when there was a core to kill; the configuration folder
// goes in either case.
XrayCore::~XrayCore()
{
    if (_core) {
        _core->kill();
        _record.clear();
    }
    _cleanupConfig();
}

QStringList XrayCore::defaultExecutableCandidates(const QString &executableName)
{
    // Only beside the program: the current folder may be anyone's (a download folder, /tmp),
    // and the core is handed the servers' user ids.
    const QDir appDir(QCoreApplication::applicationDirPath());
    return {
        appDir.filePath(QStringLiteral("assets/xray/") + executableName),
        appDir.filePath(executableName),
    };
}

const QString XrayCore::terminatedMessage = QStringLiteral("Xray process terminated unexpectedly");

// Emits even when the value is unchanged. Callers fill in _lastError, _failure or _connectedAt
// first, so that a slot reading them on statusChanged() sees values that match the new status.
void XrayCore::_setStatus(VpnStatus status)
{
    _status = status;
    emit statusChanged();
}

// Both parameters are taken by value because the coroutine outlives the caller's statement and a
// reference could dangle across a suspension. Returns false both for a refused call and for a
// failed attempt; only the failed attempt sets lastError() and the error status.
QCoro::Task<bool> XrayCore::connect(ServerModel server, RoutingPlan plan)
{
    if (_status == VpnStatus::connected || _status == VpnStatus::connecting)
        co_return false;
    _currentServer = server;
    _lastError.reset();
    _failure.reset();
    _failureLine.reset();
    // Set before the first co_await, so a second connect() arriving while this one is suspended is
    // turned away by the check above.
    _setStatus(VpnStatus::connecting);
    // The core is known (the status tab names it); one too old for the server is said
    // rather than left to fail silently.
    const QPointer<XrayCore> alive(this);
    // Asking for the version may suspend for seconds, and this object may be destroyed meanwhile,
    // hence the check of the guard before any member is touched again.
    const std::optional<CoreVersion> core = co_await coreVersion();
    if (!alive)
        co_return false;
    // Only a warning and a signal: the connection attempt goes on even with an old core.
    if (core && core->isXray() && core->isOlderThan(CoreVersion::realityMinimum()) && server.security() == u"reality") {
        Logger::warning(QStringLiteral("Core: %1 is older than REALITY servers accept").arg(core->text()));
        emit coreOutdated(*core);
    }
    // Both catch blocks only record what went wrong, so the clean-up below is written once for
    // either kind of exception.
    std::optional<QString> failure;
    try {
        // Loopback ports for the inbounds of this connection's own: the health check's,
        // and with the helper the direct one and whole-system mode's transparent one.
        const QList<quint16> ports =
            FreePorts::onLoopback(1 + (plan.throughHelper() ? 1 : 0) + (plan.wholeSystem ? 1 : 0));
        // With the helper and whole-system mode both on, three ports are requested: index 0 for
        // health, 1 for direct and 2 for the transparent inbound. An index past the end of the
        // list gives 0, which for the health and direct ports means there is none.
        const auto port = [&ports](qsizetype index) { return index < ports.size() ? ports[index] : quint16(0); };
        // The health check's own inbound: its requests go to the server whatever the
        // routing says.
        _healthPort = port(0);
        // Listeners are given the ordinary HTTP port when no separate health port could be had,
        // while _healthPort itself stays 0.
        emit healthPortChanged(_healthPort ? _healthPort : LocalPorts::http);
        VlessConfig vless = VlessConfig::fromServer(server);
        if (plan.throughHelper()) {
            // The helper's rules name the server by address, and the core must not ask the
            // resolver for it: its lookups would be caught by the rules themselves.
            const QHostAddress address = co_await HostLookup::first(vless.address, 10s);
            if (!alive)
                co_return false;
            if (address.isNull())
                throw CoreError(QStringLiteral("Cannot resolve the server's address"),
                                {ConnectFailure::Kind::other, vless.address});
            // Must come before the address is overwritten, as the host name would be lost
            // afterwards. An address that is already a numeric IP leaves the SNI empty, and a
            // configured SNI is kept as it is.
            if (vless.sni.isEmpty() && QHostAddress(vless.address).isNull())
                vless.sni = vless.address; // the certificate still names the host
            vless.address = address.toString();
        }
        Json config = XrayConfigGenerator::generateConfig(vless, plan.customRules, plan.dnsServer, plan.splitMode,
                                                          _healthPort);
        // Reset to 0 for a connection without the helper, so the signal below also withdraws a
        // port announced by an earlier connection.
        _directPort = plan.throughHelper() ? port(1) : quint16(0);
        if (_directPort)
            XrayConfigGenerator::addDirectInbound(config, _directPort);
        emit directPortChanged(_directPort);
        if (plan.wholeSystem)
            XrayConfigGenerator::addTransparentInbounds(config, port(2), core && core->isXray());
        // _startCore() passes _plan to the launcher, so it has to be stored before _connectCore()
        // runs.
        _plan = plan;
        co_await _connectCore(std::move(config));
    } catch (const CoreError &e) {
        // Only supervisor errors carry the extra prefix, so lastError() reads "Connection failed:
        // Exception: Failed to free port ..." for a busy port, but "Connection failed: cannot
        // write the configuration: ..." when saving fails.
        failure = e.textForm();
        _failure = e.failure();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
        _failure = ConnectFailure{ConnectFailure::Kind::other, *failure};
    }
    if (failure) {
        _lastError = QStringLiteral("Connection failed: ") + *failure;
        Logger::error(*_lastError);
        _cleanupConfig();
        // While a core object is still held, its record stays, since that is what would let a
        // later run find the process.
        if (!_core)
            _record.clear();
        _setStatus(VpnStatus::error);
        co_return false;
    }
    _connectedAt = QDateTime::currentDateTime();
    _setStatus(VpnStatus::connected);
    co_return true;
}

// The order matters: ports are checked before anything is written, the file exists before the core
// is started, and the file is deleted only after the SOCKS port has answered. Every failure leaves
// by exception, and connect() turns it into the error status.
QCoro::Task<> XrayCore::_connectCore(Json config)
{
    co_await _freeLocalPorts();
    const auto executable = findExecutable(_options.executableCandidates);
    if (!executable) {
        const QString name = _control.executableName();
        throw CoreError(name + QStringLiteral(" не найден. Убедитесь что файл находится в assets/xray/") + name,
                        {ConnectFailure::Kind::coreMissing, name});
    }
    _configPath = saveConfig(config, QStringLiteral("xray_XXXXXX"));
    // Recorded before the core starts, so that a crash from here on leaves nothing behind.
    _record.write({0, QString(), QCoreApplication::applicationPid(), QFileInfo(*_configPath).path()});
    co_await _startCore(*executable);
    const bool ready = co_await _waitForConnection();
    if (!ready) {
        // The reason and the typed failure are copied before the core is stopped, because stopping
        // suspends and the members could change in between.
        const QString reason = _lastError.value_or(XrayCore::terminatedMessage);
        const ConnectFailure failure = _startFailure.value_or(ConnectFailure{ConnectFailure::Kind::coreExitedStarting, {}});
        co_await _disconnectCore();
        throw CoreError(reason, failure);
    }
    // The core has read its configuration and never reads it again: the server's user id
    // need not stay on disk while the connection stands.
    QFile::remove(*_configPath);
}

QCoro::Task<bool> XrayCore::_isSocksPortInUse() const
{
    co_return co_await TcpProbe::canConnect(QStringLiteral("127.0.0.1"), LocalPorts::socks, 500ms);
}

// Probes the ports one after another and stops at the first that accepts a connection, waiting up
// to 500 ms on each. An empty result means none of them answered.
QCoro::Task<std::optional<quint16>> XrayCore::_firstBusyPort() const
{
    // The core binds with SO_REUSEPORT: a listener already on any of its ports would share
    // that port's connections with it, and traffic would bypass the tunnel.
    for (const quint16 port : LocalPorts::all) {
        const bool inUse = co_await TcpProbe::canConnect(QStringLiteral("127.0.0.1"), port, 500ms);
        if (inUse)
            co_return port;
    }
    co_return std::nullopt;
}

// Returns true only if a process was killed, which tells _freeLocalPorts() that waiting for the
// ports is worthwhile. Removing just a folder returns false. If another live client owns the
// record, nothing is touched, including the record itself.
bool XrayCore::_cleanupOwnLeftovers()
{
    const auto entry = _record.read();
    if (!entry)
        return false;
    const qint64 self = QCoreApplication::applicationPid();
    // A core whose client still runs belongs to that client, not to us.
    if (entry->ownerPid != self && _control.isRunning(entry->ownerPid))
        return false;
    bool killed = false;
    // The pid is matched together with its program file, since the system may have given the old
    // number to an unrelated process.
    if (_control.isRunningExecutable(entry->pid, entry->executable)) {
        qCInfo(lcXray) << "killing the core left behind by an earlier run, pid" << entry->pid;
        _control.kill(entry->pid);
        killed = true;
    }
    // Only ever a folder of our own making: "xray_" directly in the temporary folder.
    const QFileInfo folder(entry->configFolder);
    // absolutePath() of the folder's QFileInfo is its parent, so this requires the folder to sit
    // directly in the temporary folder. A damaged or foreign record therefore cannot lead the
    // recursive removal elsewhere.
    if (!entry->configFolder.isEmpty() && folder.fileName().startsWith(QLatin1String("xray_"))
        && QDir(folder.absolutePath()) == QDir(QDir::tempPath()) && folder.isDir() && !folder.isSymLink()) {
        qCInfo(lcXray) << "removing the configuration folder left behind by an earlier run";
        QDir(folder.filePath()).removeRecursively();
    }
    _record.clear();
    return killed;
}

namespace {
// The owner of the files this process makes in the temporary folder: a folder of ours has it.
uint ownTemporaryOwner()
{
    QTemporaryFile probe(QDir(QDir::tempPath()).filePath(QStringLiteral("vexlora_owner_XXXXXX")));
    // uint(-2) is also what QFileInfo::ownerId() returns where files have no owner ids, as on
    // Windows. There both sides of the callers' comparison are equal and the ownership test lets
    // every folder through.
    return probe.open() ? QFileInfo(probe.fileName()).ownerId() : uint(-2);
}
} // namespace

// Decides by the process id in the folder name: "xray_probe_4321_ab" gives 4321 and is kept while
// that process runs. "xray_probe_ab" has no id, gives 0 and is removed. Folders of this very
// process are skipped.
int XrayCore::removeLeftoverProbeFolders()
{
    // "xray_probe_<pid>_…" of a process that is gone, or of an earlier version's naming
    // (no process id): one client runs per user, and its measurements start after this.
    static const QRegularExpression named(QStringLiteral("^xray_probe_(\\d+)_"));
    const uint self = ownTemporaryOwner();
    const qint64 us = QCoreApplication::applicationPid();
    int removed = 0;
    const QFileInfoList folders = QDir(QDir::tempPath())
                                      .entryInfoList({QStringLiteral("xray_probe_*")},
                                                     QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &folder : folders) {
        if (folder.isSymLink() || folder.ownerId() != self)
            continue;
        const QRegularExpressionMatch match = named.match(folder.fileName());
        const qint64 owner = match.hasMatch() ? match.captured(1).toLongLong() : 0;
        if (owner == us || (owner > 0 && _control.isRunning(owner)))
            continue;
        if (QDir(folder.absoluteFilePath()).removeRecursively())
            ++removed;
    }
    if (removed > 0)
        qCInfo(lcXray) << "removed" << removed << "measurement folders left by an earlier run";
    return removed;
}

// Spares a single folder, the one named in the record, and only while the recorded pid still runs
// the recorded program. The "xray_*" pattern also matches the "xray_probe_" folders, and no
// process id is looked at here, so measurement folders in use would go as well.
int XrayCore::removeLeftoverConfigFolders()
{
    QString inUse;
    if (const auto entry = _record.read(); entry && _control.isRunningExecutable(entry->pid, entry->executable))
        inUse = QFileInfo(entry->configFolder).absoluteFilePath();
    const QDir temporary(QDir::tempPath());
    const uint self = ownTemporaryOwner();
    int removed = 0;
    const QFileInfoList folders =
        temporary.entryInfoList({QStringLiteral("xray_*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &folder : folders) {
        // An empty inUse matches nothing, because absoluteFilePath() of a listed folder is never
        // empty.
        if (folder.isSymLink() || folder.absoluteFilePath() == inUse || folder.ownerId() != self)
            continue;
        if (QDir(folder.absoluteFilePath()).removeRecursively())
            ++removed;
    }
    qCInfo(lcXray) << "removed" << removed << "leftover configuration folders";
    return removed;
}

// Returns normally only when no port answers. Otherwise it tries to remove our own leftover core
// and throws portBusy if a port is still taken; a program that is not ours is never killed for it.
QCoro::Task<> XrayCore::_freeLocalPorts()
{
    std::optional<quint16> busy = co_await _firstBusyPort();
    if (!busy)
        co_return;
    if (_cleanupOwnLeftovers()) {
        // A killed process may take a moment to release its sockets, so the ports are probed up to
        // 20 times with 100 ms pauses, about two seconds plus the time of the probes.
        for (int i = 0; i < 20 && busy; ++i) {
            co_await QCoro::sleepFor(100ms);
            busy = co_await _firstBusyPort();
        }
    }
    if (busy)
        throw CoreError(portBusyMessage(*busy), {ConnectFailure::Kind::portBusy, QString::number(*busy)});
}

QStringList XrayCore::executableCandidates(const CoreProcessControl &control)
{
    QStringList candidates = defaultExecutableCandidates(control.executableName());
    if (const QString system = control.systemExecutable(); !system.isEmpty())
        candidates.append(system);
    return candidates;
}

// Order is priority: a core shipped beside the program wins over the system's. A symbolic link to
// a file counts as a file.
std::optional<QString> XrayCore::findExecutable(const QStringList &candidates)
{
    for (const QString &candidate : candidates) {
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return std::nullopt;
}

QString XrayCore::saveConfig(const Json &config, const QString &folderPattern)
{
    QTemporaryDir folder(QDir(QDir::tempPath()).filePath(folderPattern));
    if (!folder.isValid())
        throw std::runtime_error("cannot create a temporary folder for the configuration: "
                                 + folder.errorString().toStdString());
    // QTemporaryDir would delete the folder when this function returns. From here on the caller
    // owns it, which is why the failure branch below has to remove it by hand.
    folder.setAutoRemove(false);
    const QString path = folder.filePath(QStringLiteral("config.json"));
    QFile file(path);
    // flush() forces the buffered bytes out, so a full disk is noticed here and not lost in the
    // silent close at the end of the function.
    if (!file.open(QIODevice::WriteOnly) || file.write(JsonFields::toIndentedText(config)) < 0 || !file.flush()) {
        QDir(folder.path()).removeRecursively();
        throw std::runtime_error("cannot write the configuration: " + file.errorString().toStdString());
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

// The signals are connected before start(), so output and an exit during start-up are not missed.
// If starting fails, the core object is released here and the error is rethrown as a CoreError.
QCoro::Task<> XrayCore::_startCore(QString executable)
{
    CoreProcess *core = _launcher ? _launcher(_plan, this) : new CoreProcess(_control, this);
    QObject::connect(core, &CoreProcess::lineRead, this, &XrayCore::_handleLine);
    QObject::connect(core, &CoreProcess::exited, this, [this] {
        // While connecting, the wait notices the exit itself.
        if (_status == VpnStatus::connected)
            _handleUnexpectedExit();
    });
    _core = core;
    try {
        co_await core->start(executable, *_configPath);
    } catch (const CoreProcess::StartError &e) {
        const QString reason = QString::fromStdString(e.what());
        _releaseCore();
        throw CoreError(QStringLiteral("Failed to start ") + _control.executableName() + QStringLiteral(": ") + reason,
                        {ConnectFailure::Kind::coreStartFailed, reason});
    }
    // Replaces the earlier record, which had pid 0 and no program, now that both are known. The
    // canonical path has symbolic links resolved, so it names the real program file.
    _record.write({core->processId(), QFileInfo(executable).canonicalFilePath(), QCoreApplication::applicationPid(),
                   QFileInfo(*_configPath).path()});
    if (core->processId() > 0)
        qCInfo(lcXray) << "core started, pid" << core->processId();
}

// Turns the outcome of the wait into a bool, leaving the text in _lastError and the typed reason
// in _startFailure for _connectCore(). With no core at all it is treated as an exit.
QCoro::Task<bool> XrayCore::_waitForConnection()
{
    _startFailure.reset();
    CoreProcess::Readiness ready = CoreProcess::Readiness::exited;
    if (_core) {
        ready = co_await _core->waitForPort(LocalPorts::socks,
                                            {_options.firstPoll, _options.pollInterval, _options.startBudget, 500ms},
                                            [this] { return _lastError && isFailureLine(*_lastError); });
    }
    switch (ready) {
    case CoreProcess::Readiness::listening:
        co_return true;
    case CoreProcess::Readiness::exited:
        // Uses _failureLine and not the current _lastError, which may hold a mere "rejected" line
        // that does not explain the exit.
        _lastError = _failureLine.value_or(XrayCore::terminatedMessage);
        _startFailure = _failureLine ? ConnectFailure{ConnectFailure::Kind::coreReported, *_failureLine}
                                     : ConnectFailure{ConnectFailure::Kind::coreExitedStarting, {}};
        co_return false;
    case CoreProcess::Readiness::gaveUp:
        _startFailure = ConnectFailure{ConnectFailure::Kind::coreReported, *_lastError};
        co_return false;
    case CoreProcess::Readiness::timedOut:
        break;
    }
    _lastError = timeoutMessage;
    _startFailure = ConnectFailure{ConnectFailure::Kind::socksTimeout, {}};
    co_return false;
}

// On the error channel, "connection rejected" sets only _lastError, while "failed to dial" sets
// both members. The same "failed to dial" on standard output counts only while connecting and is
// just logged later.
void XrayCore::_handleLine(const QString &line, bool errorChannel)
{
    qCDebug(lcXray).noquote() << (errorChannel ? "core stderr:" : "core:") << line;
    if (errorChannel) {
        if (isErrorLine(line))
            _lastError = line;
        if (isFailureLine(line))
            _failureLine = line;
        return;
    }
    // The core reports its start-up failures on standard output; its other output there
    // (including the rejections its own port probes cause) is only logged.
    if (_status == VpnStatus::connecting && isFailureLine(line)) {
        _lastError = line;
        _failureLine = line;
    }
}

// Runs only from the connected state. Unlike disconnect(), it keeps _currentServer, so the server
// whose connection dropped can still be read afterwards.
void XrayCore::_handleUnexpectedExit()
{
    const QString reason = _failureLine.value_or(XrayCore::terminatedMessage);
    qCWarning(lcXray).noquote() << "the core stopped unexpectedly:" << reason;
    _releaseCore();
    _record.clear();
    _cleanupConfig();
    _connectedAt.reset();
    _lastError = reason;
    _failure = _failureLine ? ConnectFailure{ConnectFailure::Kind::coreReported, *_failureLine}
                            : ConnectFailure{ConnectFailure::Kind::coreDied, {}};
    _setStatus(VpnStatus::error);
}

// Disconnecting first keeps queued signals of the old core from reaching this object.
// deleteLater() is needed because this can run inside the core's own exited signal, where deleting
// the sender at once would be unsound.
void XrayCore::_releaseCore()
{
    if (!_core)
        return;
    QObject::disconnect(_core, nullptr, this, nullptr);
    _core->deleteLater();
    _core = nullptr;
}

// Does nothing and returns true when already disconnected; it also serves to leave the error
// status. The details of the connection are cleared only after the core was stopped, so a failure
// on the way keeps them.
QCoro::Task<bool> XrayCore::disconnect()
{
    if (_status == VpnStatus::disconnected)
        co_return true;
    // Leaving the connected status first means an exit of the core from now on is not reported as
    // unexpected.
    _setStatus(VpnStatus::disconnecting);
    try {
        co_await _disconnectCore();
    } catch (const std::exception &e) {
        _lastError = QStringLiteral("Disconnect failed: ") + QString::fromUtf8(e.what());
        _failure = ConnectFailure{ConnectFailure::Kind::other, QString::fromUtf8(e.what())};
        _setStatus(VpnStatus::error);
        co_return false;
    }
    _currentServer.reset();
    _connectedAt.reset();
    _lastError.reset();
    _failure.reset();
    // Signals only a real change, so a connection that had no direct port stays quiet.
    if (std::exchange(_directPort, 0) != 0)
        emit directPortChanged(0);
    _setStatus(VpnStatus::disconnected);
    co_return true;
}

// Stops the core, then waits for the SOCKS port to close so that a following connect() does not
// find it busy. Up to ten probes with nine pauses of 500 ms make 4.5 seconds of waiting; a port
// still open after that is logged and does not fail the disconnect.
QCoro::Task<> XrayCore::_disconnectCore()
{
    co_await _stopCore();
    for (int i = 0; i < 10; ++i) {
        const bool inUse = co_await _isSocksPortInUse();
        if (!inUse)
            break;
        if (i == 9) {
            // Our core is gone (its record was cleared when it stopped): the port is someone else's.
            qCWarning(lcXray) << "port" << LocalPorts::socks << "is still in use after the core stopped";
            break;
        }
        co_await QCoro::sleepFor(500ms);
    }
    _cleanupConfig();
}

QCoro::Task<> XrayCore::_stopCore()
{
    if (!_core)
        co_return;
    QPointer<CoreProcess> core = _core;
    // The exit about to be caused is intended, so the core's signals must no longer reach
    // _handleUnexpectedExit().
    QObject::disconnect(core, nullptr, this, nullptr);
    co_await core->stop(_options.stopTimeout);
    _record.clear();
    // The core may have been deleted while stop() was suspended; the QPointer is null then.
    if (core)
        core->deleteLater();
    // Leaves _core alone if a different core has been put there during the wait.
    if (_core == core)
        _core = nullptr;
}

// Can be called repeatedly. The path is forgotten only once the folder is gone, so after a failed
// removal the next call tries again.
void XrayCore::_cleanupConfig()
{
    if (!_configPath)
        return;
    const QDir folder = QFileInfo(*_configPath).dir();
    if (folder.exists() && !QDir(folder).removeRecursively()) {
        qCWarning(lcXray) << "Failed to cleanup config:" << folder.path();
        return;
    }
    _configPath.reset();
}

void XrayCore::dispose()
{
    if (_status != VpnStatus::disconnected)
        [[maybe_unused]] auto pending = disconnect(); // runs on without being waited for
}

// Empty until a connect() has succeeded, and empty again after a disconnect or an unexpected exit.
std::optional<std::chrono::milliseconds> XrayCore::connectionDuration() const
{
    if (!_connectedAt)
        return std::nullopt;
    return std::chrono::milliseconds(_connectedAt->msecsTo(QDateTime::currentDateTime()));
}

// Runs the program with a version argument and parses its output. A failed answer is cached too,
// so the same file is not asked again until its path or modification time changes.
QCoro::Task<std::optional<CoreVersion>> XrayCore::coreVersion()
{
    const std::optional<QString> executable = findExecutable(_options.executableCandidates);
    if (!executable)
        co_return std::nullopt;
    const QFileInfo file(*executable);
    // The key always contains the separator, so it never equals the initially empty _coreVersionOf
    // and the first call does ask.
    const QString key = file.canonicalFilePath() + u'|' + QString::number(file.lastModified().toMSecsSinceEpoch());
    // A copy: QCoro's co_return moves from whatever lvalue it is given, a member too.
    if (key == _coreVersionOf)
        co_return std::optional<CoreVersion>(_coreVersion);
    const QPointer<XrayCore> self(this);
    std::optional<CoreVersion> found;
    // "-version" first: V2Ray knows only the flag (a word would start it); Xray knows both.
    for (const QString &argument : {QStringLiteral("-version"), QStringLiteral("version")}) {
        QProcess asked;
        asked.setProgram(*executable);
        asked.setArguments({argument});
        asked.setProcessChannelMode(QProcess::MergedChannels);
        asked.start();
        // A program that could not be started may already be in the NotRunning state, and then no
        // finished signal would come; the check avoids waiting five seconds for nothing.
        const bool ended = asked.state() != QProcess::NotRunning
            && co_await SignalWait(&asked, &QProcess::finished, std::chrono::seconds(5));
        if (!ended && asked.state() != QProcess::NotRunning) {
            asked.kill();
            // Gives the killed process up to a second to end, because destroying a QProcess that
            // is still running makes Qt warn and block.
            asked.waitForFinished(1000);
        }
        if (!self)
            co_return std::nullopt;
        found = CoreVersion::fromOutput(QString::fromUtf8(asked.readAll()));
        if (found)
            break;
    }
    _coreVersionOf = key;
    _coreVersion = found;
    if (found)
        qCInfo(lcXray).noquote() << "the core is" << found->text();
    else
        Logger::warning(QStringLiteral("Core: its version could not be told"));
    co_return found;
}

// Errors are logged and swallowed, so a failed clean-up does not stop the caller. Nothing here
// suspends; the closing co_return is what makes the function a coroutine.
QCoro::Task<> XrayCore::recoverAfterCrash()
{
    try {
        _cleanupOwnLeftovers();
        removeLeftoverProbeFolders();
    } catch (const std::exception &e) {
        qCWarning(lcXray).noquote() << "[Cleanup] Ошибка при очистке осиротевших процессов:" << e.what();
    }
    co_return;
}

// Works through the process control alone, without waiting, and leaves this object's status,
// record and configuration folder as they are.
void XrayCore::endSessionNow()
{
    _control.endAllNow();
}

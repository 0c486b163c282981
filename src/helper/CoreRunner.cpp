/*
 * Starts one core process under an ordinary user's id with two capabilities, feeds it the
 * configuration through standard input and watches its output. start() ends a previous core, then
 * gives QProcess the Drop functor to run in the forked child; afterwards readLines() collects
 * output and the finished handler emits exited(). stop() cuts those connections first, so exited()
 * tells only of an end nobody asked for. _process is null while no core is held, and the other
 * methods test it.
 */
#include "helper/CoreRunner.h"

#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QFileInfo>

namespace {
// Runs in the child between fork and exec: only async-signal-safe calls, on values worked
// out before the fork. Any failure ends the child before the core runs.
struct Drop
{
    uid_t uid = 0;
    gid_t gid = 0;
    pid_t parent = 0;

    void operator()() const
    {
        // The order matters: groups go before the user, since leaving root clears the effective
        // capabilities they need. KEEPCAPS keeps the permitted set through setresuid(), so there
        // is something left to raise below.
        if (::prctl(PR_SET_KEEPCAPS, 1, 0, 0, 0) != 0 || ::setgroups(0, nullptr) != 0
            || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0)
            ::_exit(126);
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        // CAP_NET_ADMIN marks its sockets; CAP_NET_BIND_SERVICE lets the transparent
        // inbound answer from the port a program asked (a DNS reply comes from port 53).
        const unsigned bits = (1u << CAP_NET_ADMIN) | (1u << CAP_NET_BIND_SERVICE);
        // Both capabilities are numbered below 32, so the first word holds them: bits 12 and 10
        // give 0x1400. Ambient capabilities, which survive exec, can be raised only when permitted
        // and inheritable.
        data[0].effective = data[0].permitted = data[0].inheritable = bits;
        if (::syscall(SYS_capset, &header, data) != 0
            || ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, CAP_NET_ADMIN, 0, 0) != 0
            || ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, CAP_NET_BIND_SERVICE, 0, 0) != 0)
            ::_exit(126);
        // Set after the change of user, which clears it: the core never outlives the helper.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
        // A helper that died before the prctl() above would never trigger the signal; a changed
        // parent pid shows that case.
        if (::getppid() != parent)
            ::_exit(126);
    }
};
} // namespace

CoreRunner::CoreRunner(QString executable, QObject *parent)
    : QObject(parent)
    , _executable(std::move(executable))
{
}

CoreRunner::~CoreRunner()
{
    stop();
}

bool CoreRunner::start(const QByteArray &config, uid_t user, QString *error)
{
    stop();
    const QFileInfo program(_executable);
    if (!program.isFile() || !program.isExecutable()) {
        *error = QStringLiteral("the core is not installed");
        return false;
    }
    const passwd *account = ::getpwuid(user);
    if (!account || user == 0) {
        *error = QStringLiteral("the core runs only as an ordinary user");
        return false;
    }
    auto *process = new QProcess(this);
    process->setProgram(program.absoluteFilePath());
    process->setArguments({QStringLiteral("-c"), QStringLiteral("stdin:")});
    process->setWorkingDirectory(QStringLiteral("/"));
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    // The geo files beside the core.
    environment.insert(QStringLiteral("XRAY_LOCATION_ASSET"), program.absolutePath());
    environment.insert(QStringLiteral("V2RAY_LOCATION_ASSET"), program.absolutePath());
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setChildProcessModifier(Drop{user, account->pw_gid, ::getpid()});
    _failureLine.clear();
    _partial.clear();
    connect(process, &QProcess::readyRead, this, &CoreRunner::readLines);
    // Output is read before _process is cleared, because readLines() does nothing without it.
    // deleteLater() is used as the process is still emitting.
    connect(process, &QProcess::finished, this, [this] {
        readLines();
        if (_process)
            _process->deleteLater();
        _process = nullptr;
        emit exited();
    });
    _process = process;
    process->start();
    if (!process->waitForStarted(5000)) {
        *error = QStringLiteral("the core did not start: ") + process->errorString();
        disconnect(process, nullptr, this, nullptr);
        process->deleteLater();
        _process = nullptr;
        return false;
    }
    process->write(config);
    // Closing the channel gives the core the end of file that marks the configuration complete.
    process->closeWriteChannel();
    return true;
}

void CoreRunner::stop()
{
    if (!_process)
        return;
    QProcess *process = _process;
    // Cleared and disconnected before the waits, which can block for 3 + 1 seconds and would
    // otherwise deliver finished.
    _process = nullptr;
    disconnect(process, nullptr, this, nullptr);
    if (process->state() != QProcess::NotRunning) {
        process->terminate();
        if (!process->waitForFinished(3000)) {
            process->kill();
            process->waitForFinished(1000);
        }
    }
    process->deleteLater();
}

bool CoreRunner::isRunning() const
{
    return _process && _process->state() == QProcess::Running;
}

qint64 CoreRunner::processId() const
{
    return _process ? _process->processId() : 0;
}

void CoreRunner::readLines()
{
    if (!_process)
        return;
    _partial += _process->readAll();
    qsizetype end;
    // Only whole lines are decoded, so a UTF-8 character split between two reads stays intact.
    // From "ab\nfail", "ab" is taken and "fail" waits for the rest.
    while ((end = _partial.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(_partial.left(end)).trimmed();
        _partial.remove(0, end + 1);
        if (line.contains(QLatin1String("failed")))
            _failureLine = line.left(300);
    }
    // Bounds the memory an output without newlines can take.
    if (_partial.size() > 8192)
        _partial.clear();
}

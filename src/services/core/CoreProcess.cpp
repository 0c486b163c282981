/*
 * Drives a core child process through QProcess signals and awaits. start() wires its output to the
 * line splitter and its end to onFinished(), which flushes the last output, lets the process go
 * and emits exited(); waitForPort() listens for that signal between probes. stop() and kill()
 * detach the finished handler before ending the core, which is what keeps exited() for a core that
 * ended by itself.
 */
#include "services/core/CoreProcess.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include "platform/CoreProcessControl.h"
#include "utils/LogCategories.h"
#include "utils/Logger.h"
#include "utils/ProcessWatch.h"
#include "utils/SignalWait.h"
#include "utils/TcpProbe.h"

using namespace std::chrono_literals;

namespace {
constexpr qsizetype tailSize = 8192;
}

CoreProcess::CoreProcess(CoreProcessControl &control, QObject *parent)
    : QObject(parent)
    , _control(control)
{
}

CoreProcess::~CoreProcess()
{
    // Inside a destructor this binds to CoreProcess::kill(), so a subclass's override is not
    // reached from here.
    kill();
}

QCoro::Task<> CoreProcess::start(QString executable, QString configPath)
{
    auto *process = new QProcess(this);
    process->setProgram(executable);
    process->setArguments({QStringLiteral("-c"), configPath});
    process->setWorkingDirectory(QFileInfo(executable).absolutePath());
    _control.prepare(*process);
    connect(process, &QProcess::readyReadStandardOutput, this, [this] { readOutput(QProcess::StandardOutput); });
    connect(process, &QProcess::readyReadStandardError, this, [this] { readOutput(QProcess::StandardError); });
    connect(process, &QProcess::finished, this, &CoreProcess::onFinished);
    // Leftovers of an earlier run would otherwise be glued to the first line of this one.
    _partialLine[0].clear();
    _partialLine[1].clear();
    _tail.clear();
    _process = process;
    const QPointer<CoreProcess> self(this);
    ProcessWatch watch(*process);
    process->start();
    co_await watch.untilStarted(30s);
    if (!self)
        co_return;
    // A start still pending after the 30 seconds is not Running and so counts as failed too.
    if (!_process || process->error() == QProcess::FailedToStart || process->state() != QProcess::Running) {
        const QString reason = process->errorString();
        release();
        throw StartError(reason.toStdString());
    }
    _control.started(*process);
}

QCoro::Task<CoreProcess::Readiness> CoreProcess::waitForPort(quint16 port, Wait wait, std::function<bool()> giveUp)
{
    const QPointer<CoreProcess> self(this);
    QElapsedTimer elapsed;
    elapsed.start();
    // At least 1 ms, because doubling a zero pause would leave it at zero. With the defaults the
    // pauses run 1, 2, 4, 8, 16, 32, then 50 ms.
    std::chrono::milliseconds pause = std::max(wait.firstPoll, 1ms);
    // The budget is tested only between rounds, so a last pause and probe can overrun it, by
    // default by up to about 550 ms.
    while (std::chrono::milliseconds(elapsed.elapsed()) < wait.budget) {
        // Each pause ends early when the core exits.
        if (isRunning())
            co_await SignalWait(this, &CoreProcess::exited, pause);
        if (!self || !isRunning())
            co_return Readiness::exited;
        pause = std::min(pause * 2, wait.pollInterval);
        // Asked before the probe, so giving up wins over a port that has just opened.
        if (giveUp && giveUp())
            co_return Readiness::gaveUp;
        const bool open = co_await TcpProbe::canConnect(QStringLiteral("127.0.0.1"), port, wait.probeTimeout);
        // A core can accept for a moment and then exit because a later inbound failed.
        if (!self || !isRunning())
            co_return Readiness::exited;
        if (open)
            co_return Readiness::listening;
    }
    co_return Readiness::timedOut;
}

QCoro::Task<> CoreProcess::stop(std::chrono::milliseconds timeout)
{
    QPointer<QProcess> process = _process;
    if (!process)
        co_return;
    // Only the finished handler goes; output is still read while the core shuts down.
    disconnect(process, &QProcess::finished, this, nullptr);
    if (process->state() != QProcess::NotRunning) {
        const bool asked = _control.requestStop(*process);
        bool stopped = false;
        if (asked)
            stopped = co_await SignalWait(process.data(), &QProcess::finished, timeout);
        if (!stopped && process && process->state() != QProcess::NotRunning) {
            if (asked)
                qCWarning(lcXray) << "the core did not stop in time; killing it";
            else
                Logger::info(QStringLiteral("Xray: no stop request reaches the core; ending it at once"));
            process->kill();
            co_await SignalWait(process.data(), &QProcess::finished, 2000ms);
        }
    }
    if (process) {
        disconnect(process, nullptr, this, nullptr);
        process->deleteLater();
    }
    // A start() during the waits may have put a newer process here, which must stay.
    if (_process == process)
        _process = nullptr;
}

void CoreProcess::kill()
{
    if (!_process)
        return;
    QProcess *process = _process;
    // Detached first, since waitForFinished() can emit finished() itself and would run
    // onFinished(). That wait blocks the calling thread for up to 2 seconds.
    disconnect(process, nullptr, this, nullptr);
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(2000);
    }
    release();
}

bool CoreProcess::isRunning() const
{
    return _process && _process->state() == QProcess::Running;
}

qint64 CoreProcess::processId() const
{
    return _process ? _process->processId() : 0;
}

void CoreProcess::readOutput(QProcess::ProcessChannel channel)
{
    if (!_process)
        return;
    const bool errorChannel = channel == QProcess::StandardError;
    QByteArray &buffer = _partialLine[errorChannel ? 1 : 0];
    _process->setReadChannel(channel);
    const QByteArray said = _process->readAll();
    _tail += said;
    // Drops the oldest bytes: 8000 held plus 500 new makes 8500, so the first 308 go.
    if (_tail.size() > tailSize)
        _tail.remove(0, _tail.size() - tailSize);
    buffer += said;
    qsizetype end;
    while ((end = buffer.indexOf('\n')) >= 0) {
        // Decoded only once the line is complete, so a UTF-8 character split between two reads
        // stays whole.
        const QString line = QString::fromUtf8(buffer.left(end)).trimmed();
        buffer.remove(0, end + 1);
        if (!line.isEmpty())
            emit lineRead(line, errorChannel);
    }
}

void CoreProcess::onFinished()
{
    const QPointer<CoreProcess> self(this);
    readOutput(QProcess::StandardOutput);
    readOutput(QProcess::StandardError);
    // Text the core left without a final newline still goes out as a line, marked as error output
    // whichever channel it came from.
    for (QByteArray &rest : _partialLine) {
        const QString line = QString::fromUtf8(rest).trimmed();
        rest.clear();
        if (!line.isEmpty() && self)
            emit lineRead(line, true);
    }
    if (!self)
        return;
    // Released before the signal, so that a handler of exited() finds isRunning() false and can
    // start again.
    release();
    emit exited();
}

void CoreProcess::release()
{
    if (!_process)
        return;
    disconnect(_process, nullptr, this, nullptr);
    // Deleted later because onFinished() gets here from the process's own signal, where deleting
    // the sender at once would be unsafe.
    _process->deleteLater();
    _process = nullptr;
}

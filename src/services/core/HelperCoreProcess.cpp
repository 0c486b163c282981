/*
 * Runs the core through the protection helper and mirrors its life in _running. start() sends the
 * configuration's content and keeps the pid from the reply; each later change the helper announces
 * makes checkState() compare the helper's state with that pid. A mismatch, or the helper
 * vanishing, leads to ended(), which tells the listeners. stop() and kill() clear _running before
 * they ask the helper, so an end requested here is not reported as an unexpected one.
 */
#include "services/core/HelperCoreProcess.h"

#include <QFile>
#include <QPointer>

#include "platform/ProtectionHelper.h"
#include "utils/LogCategories.h"

HelperCoreProcess::HelperCoreProcess(CoreProcessControl &control, ProtectionHelper &helper, bool block,
                                     bool lanAccess, QObject *parent)
    : CoreProcess(control, parent)
    , _helper(helper)
    , _block(block)
    , _lanAccess(lanAccess)
{
    connect(&_helper, &ProtectionHelper::changed, this, [this] {
        if (_running)
            checkState();
    });
    connect(&_helper, &ProtectionHelper::vanished, this, [this] {
        if (_running)
            ended(QStringLiteral("the protection helper ended"));
    });
}

HelperCoreProcess::~HelperCoreProcess()
{
    kill();
}

QCoro::Task<> HelperCoreProcess::start(QString executable, QString configPath)
{
    Q_UNUSED(executable); // the helper runs the core installed beside the client, never a path of ours
    QByteArray config;
    {
        QFile file(configPath);
        if (!file.open(QIODevice::ReadOnly))
            throw StartError(file.errorString().toStdString());
        // The whole content is read before the wait, and the inner scope has closed the file by
        // the time the helper is asked.
        config = file.readAll();
    }
    const QPointer<HelperCoreProcess> self(this);
    const ProtectionHelper::Reply reply = co_await _helper.startCore(config, _block, _lanAccess);
    if (!self)
        co_return;
    if (!reply.ok)
        throw StartError(("the protection helper refused: " + reply.error).toStdString());
    _pid = reply.value;
    _running = true;
    qCInfo(lcXray) << "the helper runs the core, pid" << _pid;
}

QCoro::Task<> HelperCoreProcess::stop(std::chrono::milliseconds timeout)
{
    Q_UNUSED(timeout); // the helper asks, waits and kills itself
    if (!_running)
        co_return;
    _running = false;
    const ProtectionHelper::Reply reply = co_await _helper.stopCore(true);
    if (!reply.ok)
        qCWarning(lcXray).noquote() << "the helper did not stop the core:" << reply.error;
}

void HelperCoreProcess::kill()
{
    if (!_running)
        return;
    _running = false;
    [[maybe_unused]] auto stopping = _helper.stopCore(true); // runs on without being waited for
}

QCoro::Task<> HelperCoreProcess::checkState()
{
    const QPointer<HelperCoreProcess> self(this);
    const std::optional<ProtectionHelper::State> state = co_await _helper.state(false);
    // The answer may come after a stop(), a kill() or the helper's end; _running is false by then,
    // and the end must not be reported a second time.
    if (!self || !_running)
        co_return;
    // No state at all counts as an end too, and another pid means the helper now runs a different
    // core than the one started here.
    if (!state || !state->coreRunning || state->corePid != _pid)
        ended(state ? state->coreFailure : QString());
}

void HelperCoreProcess::ended(const QString &failure)
{
    _running = false;
    // A listener of lineRead() may delete this object, so it is checked before the second signal.
    const QPointer<HelperCoreProcess> self(this);
    if (!failure.isEmpty())
        emit lineRead(failure, true);
    if (self)
        emit exited();
}

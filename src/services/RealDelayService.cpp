#include "services/RealDelayService.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include "models/VlessConfig.h"
#include "platform/CoreProcessControl.h"
#include "services/ConnectivityCheck.h"
#include "services/core/CoreProcess.h"
#include "services/core/xray/XrayConfigGenerator.h"
#include "services/core/xray/XrayCore.h"
#include "utils/FreePorts.h"
#include "utils/LogCategories.h"
#include "utils/Logger.h"
#include "utils/SignalWait.h"
#include "utils/TcpProbe.h"

using namespace std::chrono_literals;

namespace {
// Deletes the folder around the file, not just the file, so the path must lie in a folder of its
// own. A second call for the same path finds nothing and does no harm.
void removeConfig(const QString &path)
{
    // An empty path would stand for the current directory, and that would be deleted with
    // everything in it.
    if (!path.isEmpty())
        QDir(QFileInfo(path).path()).removeRecursively();
}
} // namespace

RealDelayService::RealDelayService(CoreProcessControl &control, QObject *parent)
    : RealDelayService(control, Options(), parent)
{
}

RealDelayService::RealDelayService(CoreProcessControl &control, Options options, QObject *parent)
    : QObject(parent)
    , _control(control)
    , _options(std::move(options))
{
    if (_options.executableCandidates.isEmpty())
        _options.executableCandidates = XrayCore::executableCandidates(_control);
    _options.batchSize = std::max(1, _options.batchSize);
    _options.parallel = std::max(1, _options.parallel);
}

RealDelayService::~RealDelayService()
{
    cancel();
}

void RealDelayService::cancel()
{
    ++_generation;
    for (const QPointer<CoreProcess> &core : std::exchange(_cores, {})) {
        if (core)
            core->kill();
    }
    if (_running) {
        _running = false;
        emit progressChanged();
        emit finished();
    }
}

QCoro::Task<> RealDelayService::measure(QList<ServerModel> servers)
{
    if (_running) {
        co_await SignalWait(this, &RealDelayService::finished);
        co_return;
    }
    const QPointer<RealDelayService> self(this);
    const quint64 generation = _generation;
    _running = true;
    _done = 0;
    _working = 0;
    _coreFailure.clear();
    _total = int(servers.size());
    emit progressChanged();
    Logger::info(QStringLiteral("Real delay: measuring %1 servers").arg(_total));
    QElapsedTimer took;
    took.start();
    for (qsizetype first = 0; first < servers.size(); first += _options.batchSize) {
        co_await runBatch(servers.mid(first, _options.batchSize), generation, true);
        if (!self || _generation != generation)
            co_return; // cancelled: the cancel has said so
    }
    Logger::info(QStringLiteral("Real delay: %1 servers measured in %2 ms, %3 work").arg(_total).arg(took.elapsed()).arg(_working));
    _running = false;
    emit progressChanged();
    emit finished();
}

QCoro::Task<> RealDelayService::measureApart(QList<ServerModel> servers)
{
    // One batch of its own, beside whatever runs: figures, no progress of the measurement.
    servers = servers.mid(0, _options.batchSize);
    if (servers.isEmpty())
        co_return;
    Logger::info(QStringLiteral("Real delay: measuring %1 candidates apart").arg(servers.size()));
    co_await runBatch(std::move(servers), _generation, false);
}

void RealDelayService::report(const QString &serverId, RealDelay delay, quint64 generation, bool counted)
{
    if (generation != _generation)
        return;
    delay.measuredAt = QDateTime::currentDateTime();
    emit measured(serverId, delay);
    if (!counted)
        return;
    ++_done;
    if (delay.works())
        ++_working;
    emit progressChanged();
}

QCoro::Task<> RealDelayService::runBatch(QList<ServerModel> servers, quint64 generation, bool counted)
{
    const QPointer<RealDelayService> self(this);
    const auto refuseAll = [&](const QString &reason) {
        for (const ServerModel &server : servers)
            report(server.id(), {RealDelay::Outcome::coreRefused, 0, reason, {}}, generation, counted);
    };
    // Not the servers' doing (no core, or one that would not start in time): the batch is
    // counted as done and its servers keep what they had.
    const auto coreFailed = [&](const QString &reason) {
        Logger::warning(QStringLiteral("Real delay: ") + reason + QStringLiteral(", %1 servers not measured").arg(servers.size()));
        if (generation != _generation || !counted)
            return;
        _coreFailure = tr("Ядро не запустилось");
        _done += int(servers.size());
        emit progressChanged();
    };
    const QString executable = XrayCore::findExecutable(_options.executableCandidates).value_or(QString());
    if (executable.isEmpty()) {
        coreFailed(_control.executableName() + QStringLiteral(" not found"));
        co_return;
    }
    std::chrono::milliseconds budget = _options.startBudget;
    int slowRetries = 1; // a core slow to start gets one more go, with twice the time
    int portRetries = 2; // a port taken between its choice and the core's bind: new ports
    for (;;) {
        // Chosen right before the start, and checked by the start itself.
        const QList<quint16> ports = FreePorts::onLoopback(servers.size());
        QList<std::pair<VlessConfig, quint16>> entries;
        try {
            for (qsizetype i = 0; i < servers.size() && i < ports.size(); ++i)
                entries.append({VlessConfig::fromServer(servers[i]), ports[i]});
        } catch (const std::exception &e) {
            entries.clear();
            Logger::warning(QStringLiteral("Real delay: a server's settings cannot be used: ") + QString::fromUtf8(e.what()));
        }
        if (entries.size() != servers.size()) {
            if (ports.size() != servers.size())
                coreFailed(QStringLiteral("no free loopback ports"));
            else
                refuseAll(tr("настройки сервера не подходят ядру"));
            co_return;
        }
        // In a folder named like the connection's ("xray_"), so that one left by a crash
        // goes with the connection's leftovers, and with this process's id: the next start
        // removes the folders whose process is gone (XrayCore::removeLeftoverProbeFolders).
        QString configPath;
        try {
            configPath = XrayCore::saveConfig(
                XrayConfigGenerator::generateProbeConfig(entries),
                QStringLiteral("xray_probe_%1_XXXXXX").arg(QCoreApplication::applicationPid()));
        } catch (const std::exception &e) {
            Logger::warning(QStringLiteral("Real delay: ") + QString::fromUtf8(e.what()));
            coreFailed(QStringLiteral("the configuration could not be written"));
            co_return;
        }

        // Its words are never logged (they may quote the configuration); only the last of
        // them are kept, to tell a port taken from a configuration refused.
        auto *core = new CoreProcess(_control, this);
        _cores.append(core);
        const QPointer<CoreProcess> guard(core);
        const auto endCore = [this, guard, configPath] {
            removeConfig(configPath);
            if (!guard)
                return;
            _cores.removeAll(guard);
            guard->kill();
            guard->deleteLater();
        };
        bool started = true;
        try {
            co_await core->start(executable, configPath);
        } catch (const CoreProcess::StartError &) {
            started = false;
        }
        if (!self || !guard) {
            removeConfig(configPath);
            co_return;
        }
        if (!started || !core->isRunning()) {
            endCore();
            coreFailed(QStringLiteral("the core did not start"));
            co_return;
        }

        // Every inbound listening, or the core gone (it refused the configuration).
        QElapsedTimer starting;
        starting.start();
        const CoreProcess::Readiness readiness =
            co_await core->waitForPort(ports.last(), {20ms, 20ms, budget, 200ms});
        const bool listening = readiness == CoreProcess::Readiness::listening;
        removeConfig(configPath); // read by now, or never to be read
        if (!self || generation != _generation) {
            endCore();
            co_return;
        }
        if (!listening) {
            const bool exited = !guard || !guard->isRunning();
            const QByteArray said = guard ? guard->tail() : QByteArray();
            endCore();
            if (exited && said.contains("address already in use") && portRetries-- > 0) {
                Logger::info(QStringLiteral("Real delay: a port was taken before the core bound it, new ports"));
                continue;
            }
            if (!exited) {
                if (slowRetries-- > 0) {
                    Logger::info(QStringLiteral("Real delay: the measuring core did not listen in %1 ms, once more with more time")
                                     .arg(budget.count()));
                    budget *= 2;
                    continue;
                }
                coreFailed(QStringLiteral("the measuring core did not listen in time"));
                co_return;
            }
            // The core refused the configuration: one server's settings can spoil a batch,
            // each half on its own.
            if (servers.size() > 1) {
                const qsizetype half = servers.size() / 2;
                co_await runBatch(servers.mid(0, half), generation, counted);
                if (self && generation == _generation)
                    co_await runBatch(servers.mid(half), generation, counted);
                co_return;
            }
            Logger::warning(QStringLiteral("Real delay: the core refused a server's settings: ") + servers.first().region());
            refuseAll(tr("ядро не приняло настройки сервера"));
            co_return;
        }
        _lastCoreStartMs = starting.elapsed();
        qCInfo(lcXray) << "a measuring core for" << servers.size() << "servers listens after" << _lastCoreStartMs << "ms";
        co_await measureBatch(servers, ports, generation, counted);
        endCore();
        co_return;
    }
}

QCoro::Task<> RealDelayService::measureBatch(const QList<ServerModel> &servers, const QList<quint16> &ports,
                                            quint64 generation, bool counted)
{
    const QPointer<RealDelayService> self(this);
    // A failure is held until the batch is over: where nothing in it worked, the network
    // itself is asked, and while it does not work either, the failures say nothing about
    // the servers and are not recorded.
    QList<std::pair<QString, RealDelay>> failures;
    int worked = 0;
    // At most `parallel` servers at once: each worker takes the next server until none is left.
    qsizetype next = 0;
    int working = int(std::min<qsizetype>(_options.parallel, servers.size()));
    QTimer allDone; // fired once the last worker has finished
    allDone.setSingleShot(true);
    const auto worker = [&]() -> QCoro::Task<> {
        while (next < servers.size() && self && generation == _generation) {
            const qsizetype index = next++;
            const RealDelay delay = co_await measureOne(servers[index], ports[index]);
            if (!self || generation != _generation)
                break;
            if (delay.works()) {
                ++worked;
                report(servers[index].id(), delay, generation, counted);
            } else {
                failures.append({servers[index].id(), delay});
            }
        }
        if (--working == 0)
            allDone.start(0);
    };
    std::vector<QCoro::Task<>> workers;
    for (int i = working; i > 0; --i)
        workers.push_back(worker());
    co_await SignalWait(&allDone, &QTimer::timeout);
    if (!self || generation != _generation || failures.isEmpty())
        co_return;
    if (worked == 0) {
        ConnectivityCheck::Options options;
        options.url = _options.url;
        ConnectivityCheck network(options);
        const ConnectivityCheck::Result direct =
            co_await network.probe(ConnectivityCheck::Route::direct, std::min(_options.connectTimeout, _options.totalTimeout));
        if (!self || generation != _generation)
            co_return;
        if (!direct.ok) {
            Logger::warning(QStringLiteral("Real delay: no network, %1 failures not recorded").arg(failures.size()));
            if (counted) {
                _done += int(failures.size());
                emit progressChanged();
            }
            co_return;
        }
    }
    for (const auto &[id, delay] : std::as_const(failures))
        report(id, delay, generation, counted);
}

QCoro::Task<RealDelay> RealDelayService::measureOne(ServerModel server, quint16 port)
{
    ConnectivityCheck::Options options;
    options.url = _options.url;
    options.tunnelPort = port;
    ConnectivityCheck check(options);
    QElapsedTimer total;
    total.start();
    const auto failed = [](const ConnectivityCheck::Result &result) {
        return RealDelay{result.timedOut ? RealDelay::Outcome::noAnswer : RealDelay::Outcome::tunnelError, 0,
                         result.timedOut ? tr("нет ответа через сервер") : result.failure, {}};
    };
    const ConnectivityCheck::Result opening =
        co_await check.probe(ConnectivityCheck::Route::tunnel, std::min(_options.connectTimeout, _options.totalTimeout));
    if (!opening.ok)
        co_return failed(opening);
    const auto left = _options.totalTimeout - std::chrono::milliseconds(total.elapsed());
    const ConnectivityCheck::Result warm =
        co_await check.probe(ConnectivityCheck::Route::tunnel, std::max(left, std::chrono::milliseconds(1)));
    if (!warm.ok)
        co_return failed(warm);
    co_return RealDelay{RealDelay::Outcome::works, std::max(1, warm.milliseconds), {}, {}};
}

#pragma once

#include <chrono>
#include <memory>

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include "models/RealDelay.h"
#include "models/ServerModel.h"

class CoreProcessControl;
class CoreProcess;

// Measures servers through the real core, apart from the connection: one core of its own
// per batch (at most `batchSize` servers), with each server's outbound behind a loopback
// HTTP inbound of its own on a free port, routed by tag to it alone. Per server two
// requests to the connectivity address through its inbound: the first opens the tunnel,
// the second (warm, as a browser sees it) is the figure. Never touches the running
// connection, its ports or the system proxy. The batch core ends with the client (as the
// connection's core does) and as soon as its batch is done or the measurement is cancelled.
// Runs on the event loop; `control` must outlive it.
class RealDelayService : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        QStringList executableCandidates; // empty: where the connection's core is looked for
        QUrl url;                          // empty: the build's connectivity address
        std::chrono::milliseconds connectTimeout{3000}; // the first request, the tunnel opening
        std::chrono::milliseconds totalTimeout{8000};   // both requests
        std::chrono::milliseconds startBudget{10000};   // the batch core's start
        int batchSize = 100;
        int parallel = 16; // servers measured at once
    };

    explicit RealDelayService(CoreProcessControl &control, QObject *parent = nullptr);
    RealDelayService(CoreProcessControl &control, Options options, QObject *parent = nullptr);
    ~RealDelayService() override;

    // Measures `servers` and resolves when every figure is in (or the measurement was
    // cancelled). While one runs, a second call joins it: it resolves with the first.
    QCoro::Task<> measure(QList<ServerModel> servers);
    // Measures a few `servers` (one batch, one core) at once, beside a measurement under
    // way rather than after it: their figures arrive through measured(), the measurement's
    // progress does not change. A cancel() ends it too.
    QCoro::Task<> measureApart(QList<ServerModel> servers);
    // Ends the measurement under way: its core ends now, and no figure arrives afterwards.
    void cancel();

    bool isRunning() const { return _running; }
    int done() const { return _done; }
    int total() const { return _total; }
    // How long the last batch core took from its start until every inbound listened.
    qint64 lastCoreStartMs() const { return _lastCoreStartMs; }
    // "Ядро не запустилось" when a batch of the last measurement could not be measured for
    // the core's sake (not found, or not listening in time after one more try); its
    // servers keep what they had. Empty otherwise.
    const QString &coreFailure() const { return _coreFailure; }

signals:
    void measured(const QString &serverId, const RealDelay &delay);
    // After every change of isRunning(), done() or total().
    void progressChanged();
    void finished();

private:
    // Starts the batch's core (again with new ports when one was taken, once more with
    // twice the time when it is slow; a core that refuses the configuration splits the
    // batch) and measures through it.
    // `counted`: part of the measurement's progress (measureApart's are not).
    QCoro::Task<> runBatch(QList<ServerModel> servers, quint64 generation, bool counted);
    QCoro::Task<> measureBatch(const QList<ServerModel> &servers, const QList<quint16> &ports, quint64 generation,
                               bool counted);
    // Never touches the service: its waiter may outlive it.
    QCoro::Task<RealDelay> measureOne(ServerModel server, quint16 port);
    void report(const QString &serverId, RealDelay delay, quint64 generation, bool counted);

    CoreProcessControl &_control;
    Options _options;
    bool _running = false;
    int _done = 0;
    int _working = 0;
    int _total = 0;
    qint64 _lastCoreStartMs = 0;
    QString _coreFailure;
    quint64 _generation = 0; // a cancel starts a new one: what an older one finds is dropped
    QList<QPointer<CoreProcess>> _cores;
};

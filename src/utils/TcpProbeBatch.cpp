/*
 * Runs TCP connection attempts side by side, limited to _maxOpen at a time, and passes their
 * results to a callback. add() starts a probe or queues it; begin() resolves the host, open()
 * starts the attempt, and finish() reports the result, frees the slot and starts waiting probes.
 * Results reach finish() from the socket watcher by way of settle(), from a failed lookup, or from
 * the one timer shared by the running probes. Callbacks look probes up by id, since a probe may be
 * gone by the time they run.
 */
#include "utils/TcpProbeBatch.h"

#include <vector>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>

#include "platform/ConnectAttempt.h"

// The key is the caller's and may repeat; the map uses an id of its own. Both clocks start in
// begin(), so time spent in the queue counts neither as latency nor towards the time-out.
struct TcpProbeBatch::Probe
{
    int key = 0;
    QString host;
    quint16 port = 0;
    bool running = false;
    QElapsedTimer since;
    QDeadlineTimer deadline;
    std::optional<int> lookup;
    std::unique_ptr<ConnectAttempt> attempt;
};

TcpProbeBatch::TcpProbeBatch(std::chrono::milliseconds timeout, int maxOpen, Outcome outcome)
    : _timeout(timeout)
    , _maxOpen(std::max(maxOpen, 1))
    , _outcome(std::move(outcome))
{
    _deadline.setSingleShot(true);
    connect(&_deadline, &QTimer::timeout, this, &TcpProbeBatch::expire);
    connect(&_watcher, &ConnectWatcher::ready, this, [this](quint64 id, bool connected) {
        const auto found = _probes.find(id);
        if (found == _probes.end() || !found->second->attempt)
            return;
        if (connected)
            found->second->attempt->setConnected();
        if (found->second->attempt->check() == ConnectAttempt::State::pending)
            _watcher.watch(found->second->attempt->socket(), id);
        else
            settle(id);
    });
}

TcpProbeBatch::~TcpProbeBatch()
{
    for (const auto &[id, probe] : _probes) {
        if (probe->lookup)
            QHostInfo::abortHostLookup(*probe->lookup);
    }
    if (!_closing.empty() && QCoreApplication::instance()) {
        // The shared pointer keeps the lambda copyable, which a captured vector of unique_ptr
        // would not.
        const auto closing = std::make_shared<std::vector<std::unique_ptr<ConnectAttempt>>>(std::move(_closing));
        QMetaObject::invokeMethod(QCoreApplication::instance(), [closing] { closing->clear(); }, Qt::QueuedConnection);
    }
}

void TcpProbeBatch::add(int key, const QString &host, quint16 port)
{
    const quint64 id = _nextId++;
    auto probe = std::make_unique<Probe>();
    probe->key = key;
    probe->host = host;
    probe->port = port;
    _probes.emplace(id, std::move(probe));
    if (_running < _maxOpen)
        begin(id);
    else
        _waiting.push_back(id);
}

void TcpProbeBatch::begin(quint64 id)
{
    Probe &probe = *_probes.at(id);
    probe.running = true;
    ++_running;
    probe.since.start();
    probe.deadline = QDeadlineTimer(_timeout);
    // Probes share one time-out, so a later one cannot expire before those already running. With
    // 1000 ms and starts at 0 and 300, the timer fires at 1000 and armDeadline() then sets it for
    // the remaining 300.
    if (!_deadline.isActive())
        _deadline.start(_timeout);
    // A literal address needs no lookup. For a name, only the first address found is tried.
    if (const QHostAddress address(probe.host); !address.isNull()) {
        open(id, address);
        return;
    }
    probe.lookup = QHostInfo::lookupHost(probe.host, this, [this, id](const QHostInfo &info) {
        const auto found = _probes.find(id);
        if (found == _probes.end())
            return;
        // Cleared so that finish() does not abort a lookup that has already ended.
        found->second->lookup.reset();
        if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
            finish(id, std::nullopt, info.errorString());
        else
            open(id, info.addresses().constFirst());
    });
}

void TcpProbeBatch::open(quint64 id, const QHostAddress &address)
{
    Probe &probe = *_probes.at(id);
    probe.attempt = std::make_unique<ConnectAttempt>(address, probe.port);
    if (probe.attempt->state() == ConnectAttempt::State::pending) {
        _watcher.watch(probe.attempt->socket(), id);
        return;
    }
    // Reported on a later turn, as every other outcome is (and never from within add()),
    // all those of one turn together.
    _immediate.push_back(id);
    // The first id posts the call and later ones share it. The list is emptied before the outcomes
    // run, because settle() can start further probes that land here and need a call of their own.
    if (_immediate.size() == 1) {
        QMetaObject::invokeMethod(this, [this] {
            for (const quint64 ready : std::exchange(_immediate, {})) {
                if (_probes.contains(ready))
                    settle(ready);
            }
        }, Qt::QueuedConnection);
    }
}

void TcpProbeBatch::settle(quint64 id)
{
    Probe &probe = *_probes.at(id);
    if (probe.attempt->state() == ConnectAttempt::State::connected)
        finish(id, int(probe.since.elapsed()), {});
    else
        finish(id, std::nullopt, probe.attempt->error());
}

void TcpProbeBatch::finish(quint64 id, std::optional<int> milliseconds, const QString &error)
{
    const auto found = _probes.find(id);
    // The probe leaves the map and the running count before the callback, so an add() made from
    // there finds the slot free.
    std::unique_ptr<Probe> probe = std::move(found->second);
    _probes.erase(found);
    // A probe that timed out is still being watched; the watcher must drop its socket before the
    // attempt is destroyed.
    if (probe->attempt && probe->attempt->state() == ConnectAttempt::State::pending)
        _watcher.forget(probe->attempt->socket(), id);
    if (probe->lookup)
        QHostInfo::abortHostLookup(*probe->lookup);
    --_running;
    _outcome(probe->key, milliseconds, error);
    // Closing a connection costs about as much as opening it: it waits until the outcomes
    // are out, while descriptors are to spare.
    if (probe->attempt && _running + int(_closing.size()) < _maxOpen)
        _closing.push_back(std::move(probe->attempt));
    // With a limit of 100, 60 running and 39 set aside make 99, so one more is set aside; at 100
    // the connection closes here, before begin() opens another.
    probe.reset();
    while (_running < _maxOpen && !_waiting.empty()) {
        const quint64 next = _waiting.front();
        _waiting.pop_front();
        begin(next);
    }
    // Queued probes are in the map too, so empty means nothing is running or waiting. An add()
    // from the callback puts drained() off.
    if (_probes.empty()) {
        _deadline.stop();
        emit drained();
    }
}

void TcpProbeBatch::expire()
{
    // Collected first, because finish() erases from the map and the callback may add to it, which
    // would upset the iteration.
    std::vector<quint64> expired;
    for (const auto &[id, probe] : _probes) {
        // A queued probe still has its default deadline, which counts as expired, so the running
        // flag has to be tested as well.
        if (probe->running && probe->deadline.hasExpired())
            expired.push_back(id);
    }
    const QString reason = QStringLiteral("connection timed out after %1 ms").arg(_timeout.count());
    for (const quint64 id : expired) {
        if (_probes.contains(id))
            finish(id, std::nullopt, reason);
    }
    // Probes started by finish() above may have set the timer to a full time-out; this brings it
    // back to the soonest deadline. It also covers a timer that fired slightly early and found
    // nothing expired.
    armDeadline();
}

void TcpProbeBatch::armDeadline()
{
    std::optional<qint64> soonest;
    for (const auto &[id, probe] : _probes) {
        if (probe->running)
            soonest = std::min(soonest.value_or(probe->deadline.remainingTime()), probe->deadline.remainingTime());
    }
    if (soonest)
        _deadline.start(int(std::max<qint64>(*soonest, 0)));
}

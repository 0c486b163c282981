#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

#include "platform/ConnectWatcher.h"

// Latency probes of many servers at once, on the event loop: each a direct TCP connection
// attempt (name resolution included) timed from its start until the event loop learns its
// outcome. At most `maxOpen` run at once; the others wait their turn, and the wait is not
// counted. Destroying the batch abandons what still runs, reporting nothing more; the
// connections of ended probes are closed on the event loop's next turn, after their
// outcomes are out (while descriptors are short, at once).
class ConnectAttempt;

class TcpProbeBatch : public QObject
{
    Q_OBJECT

public:
    // Called once per probe: milliseconds (truncated), or none with the reason.
    using Outcome = std::function<void(int key, std::optional<int> milliseconds, const QString &error)>;

    TcpProbeBatch(std::chrono::milliseconds timeout, int maxOpen, Outcome outcome);
    ~TcpProbeBatch() override;

    // Probes `host` (an address or a name) on `port`; its outcome comes on a later turn of
    // the event loop.
    void add(int key, const QString &host, quint16 port);
    // No probe runs or waits.
    bool idle() const { return _probes.empty(); }

signals:
    // The last probe has ended.
    void drained();

private:
    struct Probe;

    void begin(quint64 id);
    void open(quint64 id, const QHostAddress &address);
    void settle(quint64 id);
    void finish(quint64 id, std::optional<int> milliseconds, const QString &error);
    void expire();
    void armDeadline();

    const std::chrono::milliseconds _timeout;
    const int _maxOpen;
    Outcome _outcome;
    std::map<quint64, std::unique_ptr<Probe>> _probes;
    std::deque<quint64> _waiting;
    int _running = 0;
    quint64 _nextId = 0;
    QTimer _deadline;
    ConnectWatcher _watcher;
    std::vector<quint64> _immediate;
    std::vector<std::unique_ptr<ConnectAttempt>> _closing;
};

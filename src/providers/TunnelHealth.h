#pragma once

#include <chrono>
#include <optional>

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <QCoroTask>

#include "services/ConnectivityCheck.h"

// Whether a standing connection carries traffic: checks through the tunnel as soon as it
// comes up, then periodically and on request (a network change, a resume). The first
// check's outcome is the verdict (unknown until then: the window says "checking"); later,
// after two failures in a row. The same address is tried directly, which tells a server
// that cannot be reached from a network that is down; a later failure is confirmed by a
// check soon after it, not a period later. A later working check makes it
// healthy again by itself. changed() follows every new verdict and every check.
class TunnelHealth : public QObject
{
    Q_OBJECT

public:
    enum class State { unknown, healthy, serverUnreachable, noNetwork };

    struct Options
    {
        std::chrono::milliseconds firstCheck{0};
        std::chrono::milliseconds period{30000};
        std::chrono::milliseconds confirmAfter{5000}; // the next check after a failure, before the verdict
        int failuresBeforeVerdict = 2;
    };

    struct Check
    {
        QDateTime at;
        ConnectivityCheck::Result result; // through the tunnel
    };

    explicit TunnelHealth(ConnectivityCheck &check, QObject *parent = nullptr);
    TunnelHealth(ConnectivityCheck &check, Options options, QObject *parent = nullptr);

    State state() const { return _state; }
    const std::optional<Check> &lastCheck() const { return _last; }
    bool isWatching() const { return _watching; }

    // The connection is up (or was just restarted): the first check after
    // Options::firstCheck, whose outcome is the verdict, then each period.
    void watch();
    // The connection is down: no more checks, and an answer under way is dropped.
    void stop();
    // A check at once (a network change, a resume), unless one is under way.
    void checkNow();
    // A check at once (or the one under way); whether it worked. False when not watching
    // or stopped meanwhile.
    QCoro::Task<bool> recheck();

signals:
    void changed();
    // After each check through the tunnel; false as well for one dropped by a stop() or
    // a new watch().
    void checked(bool ok);

private:
    QCoro::Task<> run(quint64 generation);

    ConnectivityCheck &_check;
    Options _options;
    QTimer _timer;
    State _state = State::unknown;
    std::optional<Check> _last;
    int _failures = 0;
    quint64 _generation = 0; // a new one on each watch() and stop()
    bool _watching = false;
    bool _running = false;
};

#pragma once

#include <optional>

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>

// The privileged helper as the client speaks to it: typed requests, each answered with
// what happened or why not. Linux: vexlora-helper on the system bus. Elsewhere it is not
// available (yet) and every request says so.
class ProtectionHelper : public QObject
{
    Q_OBJECT

public:
    struct Reply
    {
        bool ok = false;
        QString error;     // the helper's or the bus's words, for the log
        bool refused = false; // not authorised
        uint value = 0;    // StartCore: the core's process id; Verify: 1 when the marks took
    };

    struct State
    {
        bool blocked = false;
        bool diverted = false;
        bool coreRunning = false;
        uint corePid = 0;
        QString coreFailure;
    };

    using QObject::QObject;

    // Whether this system has the helper at all.
    virtual bool isAvailable() const = 0;

    virtual QCoro::Task<Reply> startCore(QByteArray config, bool block, bool lanAccess) = 0;
    virtual QCoro::Task<Reply> stopCore(bool keepBlock) = 0;
    virtual QCoro::Task<Reply> divert() = 0;
    virtual QCoro::Task<Reply> undivert() = 0;
    virtual QCoro::Task<Reply> verify() = 0;
    virtual QCoro::Task<Reply> block(bool lanAccess) = 0;
    virtual QCoro::Task<Reply> unblock() = 0;
    virtual QCoro::Task<Reply> restore() = 0;
    // What the helper holds. `start`: start the helper for it; otherwise a helper that is
    // not running reads as holding nothing.
    virtual QCoro::Task<std::optional<State>> state(bool start) = 0;
    // Whether the helper runs now.
    virtual bool isRunning() const = 0;

signals:
    // The helper's state changed (it says so after every change).
    void changed();
    // The helper was running and is gone: whatever it held went with it.
    void vanished();
};

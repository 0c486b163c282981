#pragma once

#include <QCoroTask>
#include <QObject>

// How the user's traffic reaches the running core: the system proxy, or every program's
// traffic through the privileged helper. The connection applies it once the core listens
// and takes it away before the core stops (or after the core ended by itself), so that
// traffic never points at a core that is not there longer than it must. Operations run one
// at a time, in the order called, and never throw.
class Diversion : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Points traffic at the core. False when it could not.
    virtual QCoro::Task<bool> apply() = 0;
    // Whether a connection stands without it: the system proxy is a convenience (the local
    // ports work for programs set up by hand), whole-system mode is the connection itself.
    virtual bool isEssential() const = 0;
    // Puts back what apply() changed. True when back, or when there was nothing to do; false
    // when it could not be confirmed (what is needed to try again is kept).
    virtual QCoro::Task<bool> release() = 0;
    // Start-up: puts back what a crashed run of this client left applied.
    virtual QCoro::Task<> recoverAfterCrash() = 0;
    // Resolves once every operation started before it has finished.
    virtual QCoro::Task<> settle() = 0;
    // The desktop session is ending and the process with it: puts back what was applied,
    // synchronously. True when there was nothing to do or everything was written.
    virtual bool releaseNow() = 0;
    // Whether something this run applied is still not put back.
    virtual bool isApplied() const = 0;

signals:
    // The start-up recovery gave up putting back what a crashed run changed; the user
    // should look at their settings.
    void restoreAbandoned();
};

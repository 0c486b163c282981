#pragma once

#include <functional>
#include <utility>

#include <QObject>
#include <QString>

// Requests to end the client that come from outside its window (a terminal's Ctrl+C,
// `kill`, the desktop session ending), delivered as one signal on the event loop so that
// they take the same exit path as the window's exit: stop the core, put the proxy back,
// then end.
class TerminationRequests : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~TerminationRequests() override = default;

    // Starts listening; false when the platform refused.
    virtual bool install() = 0;
    // The exit path has finished; a platform that must hold the process until then
    // (Windows ends a process as soon as its console handler returns) lets it go now.
    virtual void exitPathFinished() {}
    // What must be done before the process may end where the platform ends it without
    // letting the event loop run the exit path (Windows right after WM_ENDSESSION): run
    // synchronously, at most once. Elsewhere never run.
    void setSessionEndWork(std::function<void()> work) { _sessionEndWork = std::move(work); }

signals:
    // `reason` names the request, for the log.
    void requested(const QString &reason);

protected:
    void runSessionEndWork()
    {
        if (auto work = std::exchange(_sessionEndWork, nullptr))
            work();
    }

private:
    std::function<void()> _sessionEndWork;
};

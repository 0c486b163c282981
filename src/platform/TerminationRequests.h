#pragma once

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

signals:
    // `reason` names the request, for the log.
    void requested(const QString &reason);
};

#pragma once

#include <memory>

#include "platform/TerminationRequests.h"

class WindowsBroadcastWindow;
class WindowsSessionEndFilter;

// Console control events (Ctrl+C, Ctrl+Break, the console closing, log-off, shut-down).
// The handler runs on a thread of its own and Windows ends the process when it returns,
// so it hands the request to the event loop and then waits (up to 10 s) until the exit
// path has finished. One instance per process.
// A windowed program receives none of these at the end of the session: its windows get
// WM_QUERYENDSESSION and WM_ENDSESSION, during which the session-end work runs; a hidden
// window made at install() receives them even when Qt has no window (started to the tray).
class WindowsTerminationEvents : public TerminationRequests
{
    Q_OBJECT

public:
    explicit WindowsTerminationEvents(QObject *parent = nullptr);
    ~WindowsTerminationEvents() override;

    bool install() override;
    void exitPathFinished() override;

private:
    void *_finished = nullptr; // HANDLE of a manual-reset event
    std::unique_ptr<WindowsSessionEndFilter> _sessionEnd;
    std::unique_ptr<WindowsBroadcastWindow> _broadcasts;
};

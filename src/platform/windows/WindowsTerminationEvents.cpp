/*
 * Turns console control events into the requested signal on the event loop, and passes the end of
 * a session to the session-end work. The console handler is a plain function with no pointer to an
 * object, so it finds the object and the event through two variables, which install() sets before
 * registering it. The handler's thread then waits until exitPathFinished() sets the event or the
 * time is up. install() needs the application object to exist.
 */
#include "platform/windows/WindowsTerminationEvents.h"

#include <windows.h>

#include <QCoreApplication>
#include <QMetaObject>

#include "platform/windows/WindowsBroadcastWindow.h"
#include "platform/windows/WindowsSessionEndFilter.h"

namespace {
WindowsTerminationEvents *instance = nullptr;
HANDLE finishedEvent = nullptr;

BOOL WINAPI onConsoleEvent(DWORD type)
{
    const char *reason = nullptr;
    switch (type) {
    case CTRL_C_EVENT: reason = "Ctrl+C"; break;
    case CTRL_BREAK_EVENT: reason = "Ctrl+Break"; break;
    case CTRL_CLOSE_EVENT: reason = "console closed"; break;
    case CTRL_LOGOFF_EVENT: reason = "log-off"; break;
    case CTRL_SHUTDOWN_EVENT: reason = "shut-down"; break;
    default: return FALSE;
    }
    if (!instance)
        return FALSE;
    const QString text = QString::fromLatin1(reason);
    // Queued, so the signal is emitted on the object's own thread and not on the handler's.
    // instance is tested again there, as it may have been cleared in the meantime.
    QMetaObject::invokeMethod(instance, [text] {
        if (instance)
            emit instance->requested(text);
    }, Qt::QueuedConnection);
    // Returning ends the process: hold it until the core is stopped and the proxy is back.
    if (finishedEvent)
        WaitForSingleObject(finishedEvent, 10000);
    return TRUE;
}
} // namespace

WindowsTerminationEvents::WindowsTerminationEvents(QObject *parent)
    : TerminationRequests(parent), _sessionEnd(std::make_unique<WindowsSessionEndFilter>([this] { runSessionEndWork(); }))
{
}

WindowsTerminationEvents::~WindowsTerminationEvents()
{
    // An object that was never installed has registered nothing and must not undo the registration
    // of another.
    if (instance != this)
        return;
    _broadcasts.reset();
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    instance = nullptr;
    if (_finished) {
        SetEvent(_finished); // never leave a handler waiting
        finishedEvent = nullptr;
        CloseHandle(_finished);
    }
}

bool WindowsTerminationEvents::install()
{
    if (instance == this)
        return true;
    // Manual reset: once set, the event stays set, so a handler that begins to wait only after the
    // exit path has finished goes on at once.
    _finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    finishedEvent = _finished;
    instance = this;
    // The filter is in place before the hidden window exists, so it misses none of that window's
    // messages.
    QCoreApplication::instance()->installNativeEventFilter(_sessionEnd.get());
    _broadcasts = std::make_unique<WindowsBroadcastWindow>();
    return SetConsoleCtrlHandler(onConsoleEvent, TRUE) != FALSE;
}

void WindowsTerminationEvents::exitPathFinished()
{
    if (_finished)
        SetEvent(_finished);
}

/*
 * Runs the given work inside WM_ENDSESSION, with a shut-down reason put up at the query before it.
 * The filter returns false for each message, so the normal handling still follows. _blockingWindow
 * remembers which window holds the reason, since it has to be removed from that same window.
 */
#include "platform/windows/WindowsSessionEndFilter.h"

#include <utility>

#include <windows.h>

#include <QByteArray>

#include "utils/LogCategories.h"

WindowsSessionEndFilter::WindowsSessionEndFilter(std::function<void()> work) : _work(std::move(work)) {}

WindowsSessionEndFilter::~WindowsSessionEndFilter()
{
    unblock();
}

bool WindowsSessionEndFilter::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "windows_generic_MSG")
        return false;
    const MSG *msg = static_cast<const MSG *>(message);
    switch (msg->message) {
    case WM_QUERYENDSESSION:
        // Every top-level window is asked; the first one holds the reason.
        if (_work && !_blockingWindow) {
            if (ShutdownBlockReasonCreate(msg->hwnd, L"Восстановление настроек прокси…"))
                _blockingWindow = msg->hwnd;
            else
                qCDebug(lcStartup) << "no shut-down reason shown, error" << GetLastError();
        }
        break;
    case WM_ENDSESSION:
        // A zero wParam means that the session does not end after all, and the work is kept for a
        // later end. Otherwise _work is emptied before the call, so that the same message to the
        // next window does not run it again.
        if (msg->wParam && _work)
            std::exchange(_work, nullptr)();
        unblock(); // done, or the session goes on after all
        break;
    default:
        break;
    }
    return false;
}

void WindowsSessionEndFilter::unblock()
{
    if (_blockingWindow)
        ShutdownBlockReasonDestroy(static_cast<HWND>(_blockingWindow));
    _blockingWindow = nullptr;
}

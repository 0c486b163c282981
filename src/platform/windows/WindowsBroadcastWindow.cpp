/*
 * Creates a hidden top-level window and passes the session, power and settings messages sent to it
 * on to Qt's native event filters. The constructor registers the window class, creates the window
 * and then asks for resume notifications; the destructor undoes the last two in reverse. Windows
 * calls the window procedure on the thread that created the window, and the dispatcher is looked
 * up for that same thread, so the object must be created and destroyed on the thread whose filters
 * should see the messages.
 */
#include "platform/windows/WindowsBroadcastWindow.h"

#include <windows.h>

#include <QAbstractEventDispatcher>
#include <QByteArray>

#include "utils/Logger.h"

namespace {
const wchar_t className[] = L"VexloraBroadcastWindow";

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_QUERYENDSESSION:
    case WM_ENDSESSION:
    case WM_POWERBROADCAST:
    case WM_SETTINGCHANGE:
        // Sent messages, which reach no event loop: the GUI thread's filters see them here.
        if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance()) {
            // A sent message never passes through a queue, so the MSG that filters expect is built
            // by hand.
            MSG msg{};
            msg.hwnd = window;
            msg.message = message;
            msg.wParam = wParam;
            msg.lParam = lParam;
            msg.time = DWORD(GetMessageTime());
            qintptr result = 0;
            // A filter that returns true supplies the answer: for WM_QUERYENDSESSION, a result of
            // 0 objects to the session ending and 1 allows it.
            if (dispatcher->filterNativeEvent(QByteArrayLiteral("windows_generic_MSG"), &msg, &result))
                return LRESULT(result);
        }
        // The session may end; power and setting changes need no answer.
        return message == WM_QUERYENDSESSION ? TRUE : DefWindowProcW(window, message, wParam, lParam);
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

using RegisterNotification = HPOWERNOTIFY(WINAPI *)(HANDLE, DWORD);
using UnregisterNotification = BOOL(WINAPI *)(HPOWERNOTIFY);

// Looks the function up at run time, so the program still starts on a Windows without it; callers
// must check for null.
template<typename Function>
Function user32Function(const char *name)
{
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 ? reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(user32, name))) : nullptr;
}
} // namespace

WindowsBroadcastWindow::WindowsBroadcastWindow()
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = className;
    // The class is not unregistered by the destructor, so a later instance in the same process
    // finds it already there and can use it.
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        Logger::warning(QStringLiteral("Session messages: window class not registered, error %1").arg(GetLastError()));
        return;
    }
    // Top-level (message-only windows receive no broadcasts), never shown, not in the task
    // bar or Alt+Tab.
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, className, L"Vexlora", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  instance, nullptr);
    if (!window) {
        Logger::warning(QStringLiteral("Session messages: window not created, error %1").arg(GetLastError()));
        return;
    }
    _window = window;
    // Windows 8 and later: resume notifications also where no broadcast reaches a window.
    if (const auto registerNotification = user32Function<RegisterNotification>("RegisterSuspendResumeNotification"))
        _notification = registerNotification(window, DEVICE_NOTIFY_WINDOW_HANDLE);
}

WindowsBroadcastWindow::~WindowsBroadcastWindow()
{
    // The notification names the window as its recipient, so it is withdrawn while the window
    // still exists. Either handle may be null after a failed or partial construction.
    if (_notification) {
        if (const auto unregister = user32Function<UnregisterNotification>("UnregisterSuspendResumeNotification"))
            unregister(static_cast<HPOWERNOTIFY>(_notification));
    }
    if (_window)
        DestroyWindow(static_cast<HWND>(_window));
}

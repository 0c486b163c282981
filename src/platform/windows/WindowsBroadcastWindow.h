#pragma once

// A hidden top-level window of the client's own, there from the start whatever windows
// are shown. Windows sends the session's end (WM_QUERYENDSESSION, WM_ENDSESSION) power
// changes (WM_POWERBROADCAST) and setting changes (WM_SETTINGCHANGE) to top-level windows only, and a client started at login to
// the tray has none of Qt's: Qt's tray window is message-only and passes them by. This
// window hands those messages to the application's native event filters, as Qt does for
// its own windows, so that the same filters see them either way. It also asks for suspend
// and resume notifications, where Windows has them (8 and later). One per process, on the
// GUI thread.
class WindowsBroadcastWindow
{
public:
    WindowsBroadcastWindow();
    ~WindowsBroadcastWindow();
    WindowsBroadcastWindow(const WindowsBroadcastWindow &) = delete;
    WindowsBroadcastWindow &operator=(const WindowsBroadcastWindow &) = delete;

    bool isValid() const { return _window != nullptr; }
    void *handle() const { return _window; } // HWND

private:
    void *_window = nullptr;       // HWND
    void *_notification = nullptr; // HPOWERNOTIFY
};

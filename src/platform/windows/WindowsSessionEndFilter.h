#pragma once

#include <functional>

#include <QAbstractNativeEventFilter>

// The end of a Windows session as its windows see it. Windows asks every top-level window
// (WM_QUERYENDSESSION), then tells them the session ends (WM_ENDSESSION) and ends the
// process soon after the answer: the work is done synchronously inside that message,
// once, with a reason shown on the shut-down screen while it runs. Qt answers both
// messages itself afterwards (the session may end).
class WindowsSessionEndFilter : public QAbstractNativeEventFilter
{
public:
    explicit WindowsSessionEndFilter(std::function<void()> work);
    ~WindowsSessionEndFilter() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    void unblock();

    std::function<void()> _work;
    void *_blockingWindow = nullptr; // HWND holding the shut-down reason
};

#pragma once

#include <chrono>
#include <coroutine>
#include <memory>

#include <QMetaObject>
#include <QObject>
#include <QTimer>

// An awaitable that ends on the first of: one emission of a signal, a time-out, or the
// sender's destruction; `co_await` gives true only for the emission. However these land
// together, the coroutine is resumed once, on a later turn of the event loop (never inside
// the sender's emission), and nothing of the wait runs after the awaitable is gone.
// QCoro's timed signal wait can resume a coroutine from a time-out and then run its queued
// emission handler on the freed awaiter. A negative time-out never expires.
// Use it on the sender's thread, as a temporary of the `co_await` expression.
class SignalWait
{
public:
    template<typename Sender, typename Signal>
    SignalWait(Sender *sender, Signal signal, std::chrono::milliseconds timeout = std::chrono::milliseconds(-1))
        : _resume(std::make_shared<std::coroutine_handle<>>())
    {
        if (!sender) {
            _outcome = Outcome::senderGone;
            return;
        }
        _timer = std::make_unique<QTimer>(); // also the context of the connections below
        _signal = QObject::connect(sender, signal, _timer.get(), [this] { end(Outcome::emitted); });
        _destroyed = QObject::connect(sender, &QObject::destroyed, _timer.get(), [this] { end(Outcome::senderGone); });
        if (timeout.count() >= 0) {
            _timer->setSingleShot(true);
            QObject::connect(_timer.get(), &QTimer::timeout, [this] { end(Outcome::timedOut); });
            _timer->start(timeout);
        }
    }
    ~SignalWait();

    SignalWait(const SignalWait &) = delete;
    SignalWait &operator=(const SignalWait &) = delete;

    bool await_ready() const noexcept { return _outcome != Outcome::pending; }
    void await_suspend(std::coroutine_handle<> awaiting) noexcept { *_resume = awaiting; }
    bool await_resume() const noexcept { return _outcome == Outcome::emitted; }

private:
    enum class Outcome { pending, emitted, timedOut, senderGone };

    void end(Outcome outcome);

    Outcome _outcome = Outcome::pending;
    // Shared with the resumption posted to the event loop, which finds it empty once the
    // wait is gone.
    std::shared_ptr<std::coroutine_handle<>> _resume;
    std::unique_ptr<QTimer> _timer;
    QMetaObject::Connection _signal;
    QMetaObject::Connection _destroyed;
};

/*
 * Settles a wait on its first outcome and posts the coroutine's resumption to the event loop.
 */
#include "utils/SignalWait.h"

#include <QCoreApplication>

SignalWait::~SignalWait()
{
    *_resume = {};
}

void SignalWait::end(Outcome outcome)
{
    if (_outcome != Outcome::pending)
        return;
    _outcome = outcome;
    _timer->stop();
    QObject::disconnect(_signal);
    QObject::disconnect(_destroyed);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [resume = _resume] {
            // The handle is taken out before resuming, because the resumed coroutine destroys the
            // awaitable, whose destructor writes to the same slot.
            if (*resume)
                std::exchange(*resume, {}).resume();
        },
        Qt::QueuedConnection);
}

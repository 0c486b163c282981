/*
 * Collapses repeated requests into one zero-delay timer; the flag clears before the action, which
 * may therefore request again.
 */
#include "utils/DeferredCall.h"

#include <QTimer>

DeferredCall::DeferredCall(QObject *context, std::function<void()> action)
    : _context(context)
    , _action(std::move(action))
{
}

void DeferredCall::request()
{
    if (_pending)
        return;
    _pending = true;
    QTimer::singleShot(0, _context, [this] {
        _pending = false;
        _action();
    });
}

#pragma once

#include <functional>

class QObject;

// Runs an action on a later turn of the event loop, once however often it was asked for
// meanwhile, and never once `context` (which owns this) is gone. For work that must not
// run inside the event that asked for it, such as rebuilding the row whose button fired.
class DeferredCall
{
public:
    DeferredCall(QObject *context, std::function<void()> action);

    void request();

private:
    QObject *_context;
    std::function<void()> _action;
    bool _pending = false;
};

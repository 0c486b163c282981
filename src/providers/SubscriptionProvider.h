#pragma once

#include <QObject>

// An observable holder without data of its own; screens listen to it to start over
// after every sign-out.
class SubscriptionProvider : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Notifies the listeners unless disposed.
    void resetState()
    {
        if (!_disposed)
            emit changed();
    }
    void dispose() { _disposed = true; }

signals:
    void changed();

private:
    bool _disposed = false;
};

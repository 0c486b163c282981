#pragma once

#include <QObject>

// Tells when the sockets of pending connection attempts have an outcome: one object for
// thousands of sockets, however the OS reports readiness most cheaply (Linux: one epoll
// set behind one notifier; Windows: a notifier per socket). Runs on the event loop.
class ConnectWatcher : public QObject
{
    Q_OBJECT

public:
    ConnectWatcher();
    ~ConnectWatcher() override;

    // Watches `socket` for its connection's outcome, once; `key` comes back in ready().
    void watch(qintptr socket, quint64 key);
    // Stops watching before the outcome (the socket is about to close).
    void forget(qintptr socket, quint64 key);

signals:
    // `connected`: the OS said so with the readiness itself; otherwise ask the socket.
    void ready(quint64 key, bool connected);

private:
    struct Private;
    Private *_d;
};

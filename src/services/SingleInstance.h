#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QObject>
#include <QString>

// One client per user session. The first start listens on a local socket in a place of
// the user's own (platform/InstanceName); a later start hands its wish to it and leaves.
// A socket left behind by a run that crashed is taken over.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // What a later start asks of the running client.
    static inline const QByteArray showWindow = QByteArrayLiteral("show");
    static inline const QByteArray nothing = QByteArrayLiteral("ping"); // a start to the tray

    explicit SingleInstance(QString name, QObject *parent = nullptr);

    // At start-up, before anything else runs (it waits up to a second): true when this
    // process is now the one client and listens; false when a running client took
    // `request`, and this start should end.
    bool claim(const QByteArray &request);

signals:
    // A later start asked for the window.
    void showRequested();

private:
    bool handOver(const QByteArray &request) const;
    void serve();

    QString _name;
    QLocalServer _server;
};

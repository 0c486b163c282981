#pragma once

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>

#include <sys/types.h>

// Runs the one core of the helper: the program installed beside the client (never a path
// a caller names), as the calling user with CAP_NET_ADMIN (it marks its sockets) and
// CAP_NET_BIND_SERVICE (the transparent inbound answers UDP from the port a program asked,
// 53 for DNS) as its only capabilities, the configuration handed over on standard input
// (no file). The core ends
// with the helper. What it says is not kept but its last line saying "failed".
class CoreRunner : public QObject
{
    Q_OBJECT

public:
    explicit CoreRunner(QString executable, QObject *parent = nullptr);
    ~CoreRunner() override;

    // False with `error` set when it could not start.
    bool start(const QByteArray &config, uid_t user, QString *error);
    // Asks it to end, then kills it; synchronous, at most a few seconds.
    void stop();

    bool isRunning() const;
    qint64 processId() const;
    const QString &failureLine() const { return _failureLine; }

signals:
    // The core ended without being asked to.
    void exited();

private:
    void readLines();

    QString _executable;
    QPointer<QProcess> _process;
    QByteArray _partial;
    QString _failureLine;
};

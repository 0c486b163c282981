#pragma once

#include <chrono>
#include <functional>

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>

class CoreProcessControl;

// One run of the core program with a configuration file: starts it in its own folder,
// splits what it says into lines, waits for a port of it to listen, stops it (asked
// first, then killed) and tells when it ended by itself. The connection and the
// measuring batches both run their cores through it. `control` must outlive it; a core
// still running when it goes is killed.
class CoreProcess : public QObject
{
    Q_OBJECT

public:
    // The program could not be started; what() is the system's reason.
    class StartError : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };

    enum class Readiness { listening, exited, gaveUp, timedOut };

    struct Wait
    {
        // The port is probed first after firstPoll, then at twice the last wait up to
        // pollInterval, until budget has passed.
        std::chrono::milliseconds firstPoll{1};
        std::chrono::milliseconds pollInterval{50};
        std::chrono::milliseconds budget{10000};
        std::chrono::milliseconds probeTimeout{500};
    };

    explicit CoreProcess(CoreProcessControl &control, QObject *parent = nullptr);
    ~CoreProcess() override;

    // Runs `executable -c configPath`. Throws StartError when the program cannot start.
    virtual QCoro::Task<> start(QString executable, QString configPath);
    // Until 127.0.0.1:`port` accepts while the core runs, the core exits, `giveUp` says so
    // (asked after each wait) or the budget is spent.
    QCoro::Task<Readiness> waitForPort(quint16 port, Wait wait, std::function<bool()> giveUp = {});
    // Asks the core to stop and kills it when it has not within `timeout`. exited() is not
    // emitted for it.
    virtual QCoro::Task<> stop(std::chrono::milliseconds timeout);
    // Kills it now, waiting a moment for the end. exited() is not emitted for it.
    virtual void kill();

    virtual bool isRunning() const;
    // 0 when the process is not this client's child.
    virtual qint64 processId() const;
    // The last 8 KB it said, both channels together.
    const QByteArray &tail() const { return _tail; }

signals:
    // One line of output, trimmed and not empty; `errorChannel` for standard error.
    void lineRead(const QString &line, bool errorChannel);
    // The core ended without being asked to, after its last lines were read.
    void exited();

private:
    void readOutput(QProcess::ProcessChannel channel);
    void onFinished();
    void release();

    CoreProcessControl &_control;
    QPointer<QProcess> _process;
    QByteArray _partialLine[2]; // per channel
    QByteArray _tail;
};

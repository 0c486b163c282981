#pragma once

#include <chrono>
#include <optional>

#include <QCoroTask>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>

#include "models/LocalPorts.h"
#include "utils/H2cChannel.h"

// Real traffic figures of the running core: while started, asks the core's StatsService
// (gRPC over cleartext HTTP/2 on 127.0.0.1:10085) every second for the proxy outbound's
// uplink and downlink counters, and derives the speeds. Xray's service name is tried
// first, v2ray's second; the one that answers is kept. Queries run on the event loop and
// never block it; a failed one changes nothing.
class TrafficStatsService : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        QString host = QStringLiteral("127.0.0.1");
        quint16 port = LocalPorts::api;
        std::chrono::milliseconds interval{1000};
        std::chrono::milliseconds timeout{900};
    };

    struct Counters
    {
        qint64 uplink = 0;   // bytes sent through the tunnel since the core started
        qint64 downlink = 0; // bytes received
    };

    explicit TrafficStatsService(Options options, QObject *parent = nullptr);
    explicit TrafficStatsService(QObject *parent = nullptr) : TrafficStatsService(Options(), parent) {}

    // A new session: totals and speeds from 0, a query every interval.
    void start();
    // Speeds back to 0; the session's totals stay readable.
    void stop();
    bool isRunning() const { return _timer.isActive(); }

    // One query now; none when the core did not answer.
    QCoro::Task<std::optional<Counters>> query();

    qint64 downloadSpeed() const { return _downloadSpeed; } // bytes per second
    qint64 uploadSpeed() const { return _uploadSpeed; }
    qint64 sessionDownloaded() const { return _last.downlink; }
    qint64 sessionUploaded() const { return _last.uplink; }

signals:
    void updated();

private:
    QCoro::Task<> tick();
    QCoro::Task<std::optional<QHash<QString, qint64>>> call(QString method);

    Options _options;
    H2cChannel _channel; // one connection, kept open
    QTimer _timer;
    std::optional<QString> _method; // the service name that answered
    Counters _last;
    QElapsedTimer _lastAt;
    qint64 _downloadSpeed = 0;
    qint64 _uploadSpeed = 0;
    bool _querying = false;
    quint64 _session = 0;
};

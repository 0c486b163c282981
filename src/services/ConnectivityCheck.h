#pragma once

#include <chrono>
#include <memory>

#include <QCoroTask>
#include <QString>
#include <QNetworkReply>
#include <QUrl>

#include "models/LocalPorts.h"

class QNetworkAccessManager;

// One request to the connectivity address, either through the tunnel (the core's local
// HTTP inbound) or directly, with one deadline for the whole exchange. Any 2xx or 3xx
// answer counts as working; redirects are not followed. Tells whether the tunnel carries
// traffic, and after failures, whether the network itself does.
class ConnectivityCheck
{
public:
    enum class Route { tunnel, direct };

    struct Options
    {
        QUrl url;                                 // the build's connectivity address when empty
        std::chrono::milliseconds timeout{5000};
        quint16 tunnelPort = LocalPorts::http;    // the core's HTTP inbound on 127.0.0.1
        // "Directly" through the core's direct inbound on 127.0.0.1, when not 0: while the
        // kill switch or whole-system mode holds, only the core's own traffic leaves as it is.
        quint16 directPort = 0;
    };

    struct Result
    {
        bool ok = false;
        int milliseconds = 0; // how long the exchange took
        QString failure;      // why it did not work, for the status tab
        bool timedOut = false; // no answer within the deadline
    };

    ConnectivityCheck();
    explicit ConnectivityCheck(Options options);
    ~ConnectivityCheck();

    QCoro::Task<Result> probe(Route route);
    // With a deadline of its own.
    QCoro::Task<Result> probe(Route route, std::chrono::milliseconds timeout);

    // The tunnel's requests go to this port of 127.0.0.1 from now on.
    void setTunnelPort(quint16 port);
    quint16 tunnelPort() const { return _options.tunnelPort; }
    // The direct requests go through this port of 127.0.0.1 from now on (0: really direct).
    void setDirectPort(quint16 port);

    const QUrl &url() const { return _options.url; }

private:
    QNetworkAccessManager &manager(Route route);
    // Through the tunnel: the core's own word that its server did not answer.
    static bool serverDidNotAnswer(QNetworkReply::NetworkError error, int status);

    Options _options;
    std::unique_ptr<QNetworkAccessManager> _tunnel;
    std::unique_ptr<QNetworkAccessManager> _direct;
};

#pragma once

#include <chrono>
#include <memory>

#include <QCoroTask>
#include <QNetworkReply>

class QNetworkAccessManager;
class QNetworkRequest;

// A GET with one deadline for the whole exchange (not Qt's inactivity time-out).
class TimedGet
{
public:
    using Reply = std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)>;
    struct Result
    {
        Reply reply;
        bool timedOut = false;
    };

    // The finished reply (aborted when the deadline passed).
    static QCoro::Task<Result> get(QNetworkAccessManager *manager, QNetworkRequest request, std::chrono::milliseconds timeout);
    // A status line followed by a body cut off mid-transfer is a network-level error, below
    // the content errors: true when the exchange itself failed.
    static bool transportFailed(const QNetworkReply &reply);
};

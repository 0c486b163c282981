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
        bool tooLarge = false; // aborted past `maxBytes` (utils/AnswerLimit)
    };

    // The finished reply (aborted when the deadline passed or the answer grew past `maxBytes`).
    static QCoro::Task<Result> get(QNetworkAccessManager *manager, QNetworkRequest request, std::chrono::milliseconds timeout,
                                   qint64 maxBytes);
    // A status line followed by a body cut off mid-transfer is a network-level error, below
    // the content errors: true when the exchange itself failed.
    static bool transportFailed(const QNetworkReply &reply);
};

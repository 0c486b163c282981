#pragma once

#include <chrono>
#include <memory>

#include <QCoroTask>
#include <QNetworkReply>

class QNetworkAccessManager;
class QNetworkRequest;
class QTimer;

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
    // Aborts `reply` when `deadline` fires, and sets `*timedOut`. The abort comes on the
    // next turn of the event loop, not inside the timer's signal: it ends the wait on the
    // reply at once, and the waiting coroutine may then destroy the timer it is inside of.
    // `timedOut` must live as long as the reply runs.
    static void abortAtDeadline(QTimer &deadline, QNetworkReply *reply, bool *timedOut);
    // A status line followed by a body cut off mid-transfer is a network-level error, below
    // the content errors: true when the exchange itself failed.
    static bool transportFailed(const QNetworkReply &reply);
    // Lets a manager go on a later turn, never at once: a reply it owns may be the one
    // whose finished() is being emitted (its waiter resumed there and let the manager's
    // owner go), and a request in flight is aborted first, on that later turn, so that
    // whoever waits for it hears the end instead of waiting for good.
    static void retire(std::unique_ptr<QNetworkAccessManager> manager);
};

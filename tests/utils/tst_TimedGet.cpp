#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "support/Await.h"
#include "utils/TimedGet.h"

using namespace std::chrono_literals;

namespace {
int timerEventDepth = 0;

// Knows when a timer's event (a QTimer's timeout among them) is being delivered.
class WatchedApplication : public QCoreApplication
{
public:
    using QCoreApplication::QCoreApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        const bool timer = event->type() == QEvent::Timer;
        timerEventDepth += timer;
        const bool handled = QCoreApplication::notify(receiver, event);
        timerEventDepth -= timer;
        return handled;
    }
};

struct Outcome
{
    bool timedOut = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    bool resumedInTimerEvent = false;
};

QCoro::Task<Outcome> fetch(QNetworkAccessManager *manager, QUrl url, std::chrono::milliseconds timeout)
{
    const TimedGet::Result result = co_await TimedGet::get(manager, QNetworkRequest(url), timeout, 1024);
    co_return Outcome{result.timedOut, result.reply->error(), timerEventDepth > 0};
}
} // namespace

class TestTimedGet : public QObject
{
    Q_OBJECT

private slots:
    // A peer that takes the connection and never answers: the deadline ends the GET, and
    // the waiting coroutine goes on outside the deadline's own signal (it may destroy the
    // timer it would otherwise be inside of, and start the next GET from there).
    void deadlineEndsASilentExchangeOnALaterTurn()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QList<QTcpSocket *> held;
        connect(&silent, &QTcpServer::newConnection, this, [&] { held.append(silent.nextPendingConnection()); });
        QNetworkAccessManager manager;
        manager.setProxy(QNetworkProxy::NoProxy);
        const QUrl url(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()));
        for (int round = 0; round < 3; ++round) {
            const Outcome outcome = await(fetch(&manager, url, 100ms));
            QVERIFY(outcome.timedOut);
            QCOMPARE(outcome.error, QNetworkReply::OperationCanceledError);
            QVERIFY(!outcome.resumedInTimerEvent);
        }
        qDeleteAll(held);
    }
};

int main(int argc, char *argv[])
{
    WatchedApplication app(argc, argv);
    TestTimedGet test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_TimedGet.moc"

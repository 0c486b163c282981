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

    // An answer past its cap is refused however it comes: a declared length past the cap
    // (before the body), or a chunked body without a length that grows past it; one within
    // the cap is read whole. (The client's caps: AnswerLimit::subscription, 32 MiB, for the
    // subscription; AnswerLimit::small, 64 KiB, for the update check, the lookups and the
    // connectivity check.)
    void answersPastTheirCapAreRefused_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("tooLarge");
        const QByteArray kilobyte(1024, 'x');
        QTest::newRow("declared length past the cap")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\n" + kilobyte) << true;
        QByteArray chunked("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
        for (int i = 0; i < 8; ++i)
            chunked += "400\r\n" + kilobyte + "\r\n";
        QTest::newRow("chunked, no length, past the cap") << chunked + "0\r\n\r\n" << true;
        QTest::newRow("chunked within the cap")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n100\r\n" + QByteArray(256, 'y') + "\r\n0\r\n\r\n")
            << false;
    }
    void answersPastTheirCapAreRefused()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, tooLarge);
        QTcpServer peer;
        QVERIFY(peer.listen(QHostAddress::LocalHost));
        connect(&peer, &QTcpServer::newConnection, this, [&peer, answer] {
            QTcpSocket *socket = peer.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket, answer] {
                socket->readAll();
                socket->write(answer);
            });
        });
        QNetworkAccessManager manager;
        manager.setProxy(QNetworkProxy::NoProxy);
        const TimedGet::Result result = await(TimedGet::get(
            &manager, QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(peer.serverPort()))), 5s, 4096));
        QCOMPARE(result.tooLarge, tooLarge);
        QVERIFY(!result.timedOut);
        if (!tooLarge)
            QCOMPARE(result.reply->readAll(), QByteArray(256, 'y'));
    }
};

int main(int argc, char *argv[])
{
    WatchedApplication app(argc, argv);
    TestTimedGet test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_TimedGet.moc"

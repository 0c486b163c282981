/*
 * Checks TcpProbe::canConnect against a loopback QTcpServer that keeps connections, aborts them,
 * or is closed before the first probe. Each data row pairs the peer's behaviour with the expected
 * result, which must hold for twenty probes in a row on the same port.
 */
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "support/Await.h"
#include "utils/TcpProbe.h"

using namespace std::chrono_literals;

class TestTcpProbe : public QObject
{
    Q_OBJECT

private slots:
    void tellsAListeningPortFromAClosedOne_data()
    {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("holds the connection") << "holds" << true;
        // As a stand-in for the core does, and as a busy server may: the connection was made.
        QTest::newRow("closes it at once") << "closes" << true;
        QTest::newRow("nobody listens") << "none" << false;
    }
    void tellsAListeningPortFromAClosedOne()
    {
        QFETCH(QString, peer);
        QFETCH(bool, reachable);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // Read before close(), since serverPort() returns 0 once the server stops listening and
        // the "none" row needs the freed port's number.
        const quint16 port = server.serverPort();
        QList<QTcpSocket *> held;
        connect(&server, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                if (peer == u"closes")
                    socket->abort();
                held.append(socket);
            }
        });
        if (peer == u"none")
            server.close();
        for (int round = 0; round < 20; ++round)
            QCOMPARE(await(TcpProbe::canConnect(QStringLiteral("127.0.0.1"), port, 2000ms)), reachable);
        // A failed QCOMPARE returns before this line; the sockets are then deleted by the server,
        // their parent.
        qDeleteAll(held);
    }
};

QTEST_GUILESS_MAIN(TestTcpProbe)
#include "tst_TcpProbe.moc"

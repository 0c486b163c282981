#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QScopeGuard>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "services/SingleInstance.h"

// Two real processes: this test is the running client, and a second copy of this program
// (started with --second) is the later start.
class TestSingleInstance : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;

    QString name(const char *file) const { return folder.filePath(QString::fromLatin1(file)); }

    // The later start's exit code, and how long it took.
    static std::pair<int, qint64> secondStart(const QString &name, const QByteArray &request)
    {
        QProcess second;
        QElapsedTimer took;
        took.start();
        second.start(QCoreApplication::applicationFilePath(), {"--second", name, QString::fromLatin1(request)});
        QSignalSpy finished(&second, &QProcess::finished);
        // The event loop runs meanwhile, so this process answers.
        if (!finished.wait(5000))
            return {-1, took.elapsed()};
        return {second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1, took.elapsed()};
    }

private slots:
    void laterStartHandsOverAndLeaves_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("shows");
        QTest::addColumn<int>("updates");
        QTest::newRow("a start from the menu shows the window") << SingleInstance::showWindow << 1 << 0;
        QTest::newRow("a start to the tray changes nothing") << SingleInstance::nothing << 0 << 0;
        QTest::newRow("an upgrade tells of the new version") << SingleInstance::updated << 0 << 1;
    }

    void laterStartHandsOverAndLeaves()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, shows);
        QFETCH(int, updates);
        const QString path = name((request + ".sock").constData());
        SingleInstance first(path);
        QSignalSpy showRequested(&first, &SingleInstance::showRequested);
        QSignalSpy updateInstalled(&first, &SingleInstance::updateInstalled);
        QVERIFY(first.claim(SingleInstance::showWindow));

        // How long it takes is a figure (the start-up benchmark and the end-to-end test
        // give it), not something a loaded machine can be asked to keep.
        const auto [exitCode, took] = secondStart(path, request);
        qInfo("a second start handed over in %lld ms", qlonglong(took));
        QCOMPARE(exitCode, 0);
        QTRY_COMPARE(showRequested.size(), shows);
        QTRY_COMPARE(updateInstalled.size(), updates);
    }

    // A crashed run leaves its socket file, with nobody listening: the next start takes over.
    void staleSocketIsTakenOver()
    {
        const QString path = name("stale.sock");
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray encoded = QFile::encodeName(path);
        qstrncpy(address.sun_path, encoded.constData(), sizeof(address.sun_path));
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
        ::close(fd);
        QVERIFY(QFile::exists(path));

        SingleInstance restarted(path);
        QSignalSpy showRequested(&restarted, &SingleInstance::showRequested);
        QVERIFY(restarted.claim(SingleInstance::showWindow));
        const auto [exitCode, took] = secondStart(path, SingleInstance::showWindow);
        QCOMPARE(exitCode, 0);
        QTRY_COMPARE(showRequested.size(), 1);
    }

    // `--quit` is answered only once the way out has finished; with nothing running it ends
    // at once, and an unanswered request fails rather than looking done. With `--report`
    // the answer says whether the window was on screen (an installer starts it again so).
    void quitIsAnsweredAfterTheWayOut_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("reported");
        QTest::newRow("window on screen") << true << 10;
        QTest::newRow("in the tray") << false << 11;
    }

    void quitIsAnsweredAfterTheWayOut()
    {
        QFETCH(bool, shown);
        QFETCH(int, reported);
        for (const bool report : {false, true}) {
            const QString path = name(report ? "quit-report.sock" : "quit.sock");
            SingleInstance running(path);
            QVERIFY(running.claim(SingleInstance::showWindow));
            bool wayOutDone = false;
            connect(&running, &SingleInstance::quitRequested, this, [&] {
                running.setWindowShownAtQuit(shown);
                QTimer::singleShot(300, this, [&] {
                    wayOutDone = true;
                    running.quitFinished();
                });
            });
            QProcess later;
            // The client here is this process, which goes on: the wait for its end runs out.
            QStringList arguments{"--quit", path, "1500"};
            if (report)
                arguments << "--report";
            later.start(QCoreApplication::applicationFilePath(), arguments);
            QSignalSpy finished(&later, &QProcess::finished);
            QVERIFY(finished.wait(5000));
            QVERIFY(wayOutDone);
            QCOMPARE(later.exitCode(), report ? reported : 0);
        }

        QCOMPARE(quitExitCode(name("nobody.sock"), 5000), 0);

        SingleInstance deaf(name("deaf.sock"));
        QVERIFY(deaf.claim(SingleInstance::showWindow)); // it never calls quitFinished()
        QCOMPARE(quitExitCode(name("deaf.sock"), 500), 1);
    }

    // Two starts at the same moment give one client, every time.
    void simultaneousStartsGiveOneClient()
    {
        for (int round = 0; round < 20; ++round) {
            const QString path = name("race.sock");
            QProcess first, second;
            for (QProcess *start : {&first, &second})
                start->start(QCoreApplication::applicationFilePath(), {"--stay", path});
            for (QProcess *start : {&first, &second})
                QVERIFY(start->waitForFinished(10000));
            const int clients = int(first.exitCode() == 3) + int(second.exitCode() == 3);
            QVERIFY2(clients == 1, qPrintable(QStringLiteral("round %1: %2 clients (exit codes %3, %4)")
                                                  .arg(round)
                                                  .arg(clients)
                                                  .arg(first.exitCode())
                                                  .arg(second.exitCode())));
        }
    }

    // Another local user's listener at the name (where a shared folder let them put it)
    // receives nothing, and this user's client starts all the same.
    void anotherUsersListenerGetsNothing()
    {
        if (::getuid() != 0)
            QSKIP("needs root, to run a second local user");
        const QString user = QStringLiteral("vxl-sq-%1").arg(QCoreApplication::applicationPid());
        QCOMPARE(QProcess::execute("useradd", {"--no-create-home", "--shell", "/usr/sbin/nologin", user}), 0);
        const auto removeUser = qScopeGuard([&] { QProcess::execute("userdel", {user}); });
        QTemporaryDir shared;
        QVERIFY(QFile::setPermissions(shared.path(), QFileDevice::Permissions(0x7777)));
        const QString path = QDir(shared.path()).filePath("vexlora.sock");
        const QString heard = QDir(shared.path()).filePath("heard");
        // The squatter: listens at the name, and writes down whatever a connection sends.
        QProcess squatter;
        squatter.start("setpriv", {"--reuid", user, "--regid", "nogroup", "--clear-groups", "/usr/bin/python3", "-c",
                                   "import os, socket, sys\n"
                                   "s = socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); os.chmod(sys.argv[1], 0o777)\n"
                                   "s.listen(8); print('listening', flush=True)\n"
                                   "while True:\n"
                                   "    c, _ = s.accept(); c.settimeout(2)\n"
                                   "    try: data = c.recv(100)\n"
                                   "    except OSError: data = b''\n"
                                   "    open(sys.argv[2], 'ab').write(data); c.close()\n",
                                   path, heard});
        QVERIFY(squatter.waitForReadyRead(10000));
        const auto stopSquatter = qScopeGuard([&] {
            squatter.kill();
            squatter.waitForFinished();
        });

        SingleInstance mine(path);
        QVERIFY(mine.claim(SingleInstance::showWindow)); // starts, rather than leaving
        QVERIFY(!mine.askToQuit(1000));                  // and tells nobody else to quit
        QTest::qWait(300);
        QFile received(heard);
        QVERIFY(!received.open(QIODevice::ReadOnly) || received.readAll().isEmpty());
    }

private:
    int quitExitCode(const QString &path, int timeoutMs)
    {
        QProcess later;
        later.start(QCoreApplication::applicationFilePath(), {"--quit", path, QString::number(timeoutMs)});
        QSignalSpy finished(&later, &QProcess::finished);
        return finished.wait(timeoutMs + 5000) ? later.exitCode() : -1;
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 4 && arguments[1] == u"--second") {
        SingleInstance later(arguments[2]);
        return later.claim(arguments[3].toLatin1()) ? 3 : 0; // 3: it would have run as the client
    }
    if (arguments.size() == 3 && arguments[1] == u"--stay") {
        // A start that, when it becomes the client, stays a while to answer the other one.
        SingleInstance start(arguments[2]);
        if (!start.claim(SingleInstance::nothing))
            return 0;
        QTimer::singleShot(600, &app, [] { QCoreApplication::exit(3); });
        return app.exec();
    }
    if (arguments.size() == 4 && arguments[1] == u"--quit")
        return SingleInstance(arguments[2]).askToQuit(arguments[3].toInt()) ? 0 : 1;
    if (arguments.size() == 5 && arguments[1] == u"--quit" && arguments[4] == u"--report")
        return SingleInstance::reportExitCode(SingleInstance(arguments[2]).askToQuitAndReport(arguments[3].toInt()));
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SingleInstance.moc"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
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
        QTest::newRow("a start from the menu shows the window") << SingleInstance::showWindow << 1;
        QTest::newRow("a start to the tray changes nothing") << SingleInstance::nothing << 0;
    }

    void laterStartHandsOverAndLeaves()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, shows);
        const QString path = name(request == SingleInstance::showWindow ? "menu.sock" : "tray.sock");
        SingleInstance first(path);
        QSignalSpy showRequested(&first, &SingleInstance::showRequested);
        QVERIFY(first.claim(SingleInstance::showWindow));

        const auto [exitCode, took] = secondStart(path, request);
        QCOMPARE(exitCode, 0);
        QVERIFY2(took < 1000, qPrintable(QString::number(took)));
        QTRY_COMPARE(showRequested.size(), shows);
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
    // at once, and an unanswered request fails rather than looking done.
    void quitIsAnsweredAfterTheWayOut()
    {
        const QString path = name("quit.sock");
        SingleInstance running(path);
        QVERIFY(running.claim(SingleInstance::showWindow));
        bool wayOutDone = false;
        connect(&running, &SingleInstance::quitRequested, this, [&] {
            QTimer::singleShot(300, this, [&] {
                wayOutDone = true;
                running.quitFinished();
            });
        });
        QProcess later;
        later.start(QCoreApplication::applicationFilePath(), {"--quit", path, "5000"});
        QSignalSpy finished(&later, &QProcess::finished);
        QVERIFY(finished.wait(5000));
        QVERIFY(wayOutDone);
        QCOMPARE(later.exitCode(), 0);

        QCOMPARE(quitExitCode(name("nobody.sock"), 5000), 0);

        SingleInstance deaf(name("deaf.sock"));
        QVERIFY(deaf.claim(SingleInstance::showWindow)); // it never calls quitFinished()
        QCOMPARE(quitExitCode(name("deaf.sock"), 500), 1);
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
    if (arguments.size() == 4 && arguments[1] == u"--quit")
        return SingleInstance(arguments[2]).askToQuit(arguments[3].toInt()) ? 0 : 1;
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SingleInstance.moc"

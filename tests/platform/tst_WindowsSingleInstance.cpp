#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <windows.h>
#include <sddl.h>

#include "platform/InstanceName.h"
#include "platform/windows/WindowsUser.h"
#include "services/SingleInstance.h"
#include "support/AppLog.h"

// The single-instance pipe on Windows (Wine's here): named by the user's SID, made first by
// the client for this user only, and never talked to when someone else made it first.
class TestWindowsSingleInstance : public QObject
{
    Q_OBJECT

    static QString uniqueName(const char *what)
    {
        return QStringLiteral("vexlora-test-%1-%2").arg(QLatin1String(what)).arg(QCoreApplication::applicationPid());
    }

    static int later(const QStringList &arguments)
    {
        QProcess start;
        start.start(QCoreApplication::applicationFilePath(), arguments);
        QSignalSpy finished(&start, &QProcess::finished);
        // The event loop runs meanwhile, so this process answers.
        return finished.wait(20000) && start.exitStatus() == QProcess::NormalExit ? start.exitCode() : -1;
    }

private slots:
    void nameHoldsTheUsersSid()
    {
        const QString user = WindowsUser::current();
        QVERIFY2(user.startsWith(QLatin1String("S-1-")), qPrintable(user));
        QVERIFY(InstanceName::forThisSession().contains(user));
    }

    void laterStartsHandOverAndQuit()
    {
        const QString name = uniqueName("own");
        SingleInstance running(name);
        QVERIFY(running.claim(SingleInstance::showWindow));
        QSignalSpy shown(&running, &SingleInstance::showRequested);
        QCOMPARE(later({"--second", name, QString::fromLatin1(SingleInstance::showWindow)}), 0);
        QTRY_COMPARE(shown.size(), 1);

        connect(&running, &SingleInstance::quitRequested, this,
                [&running] { QTimer::singleShot(200, &running, [&running] { running.quitFinished(); }); });
        QCOMPARE(later({"--quit", name, "3000"}), 0);
    }

    // Another user made a pipe of the client's name first (its owner is not this user, and
    // it lets anyone in): the client starts all the same, says why, and sends it nothing.
    void squattedNameGetsNothing()
    {
        const QString name = uniqueName("squatted");
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        QVERIFY(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"O:SYD:(A;;GA;;;WD)", SDDL_REVISION_1,
                                                                     &descriptor, nullptr));
        SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
        const std::wstring path = (QStringLiteral("\\\\.\\pipe\\") + name).toStdWString();
        // Two instances: one for the start's hand-over, one for the quit request.
        HANDLE squatter[2];
        for (HANDLE &instance : squatter) {
            instance = CreateNamedPipeW(path.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT,
                                        PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, &attributes);
            QVERIFY(instance != INVALID_HANDLE_VALUE);
        }
        LocalFree(descriptor);
        QCOMPARE(WindowsUser::ownerOf(squatter[0]), QStringLiteral("S-1-5-18"));

        SingleInstance mine(name);
        QVERIFY(mine.claim(SingleInstance::showWindow)); // starts, rather than leaving
        QVERIFY(!mine.askToQuit(1000));                  // and tells nobody else to quit
        QVERIFY(appLog().contains(QLatin1String("the client's name is held by another user's program")));
        for (HANDLE instance : squatter) {
            DWORD waiting = 0;
            PeekNamedPipe(instance, nullptr, 0, nullptr, &waiting, nullptr);
            QCOMPARE(waiting, DWORD(0));
            CloseHandle(instance);
        }
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 4 && arguments[1] == u"--second")
        return SingleInstance(arguments[2]).claim(arguments[3].toLatin1()) ? 3 : 0; // 3: it would have run
    if (arguments.size() == 4 && arguments[1] == u"--quit")
        return SingleInstance(arguments[2]).askToQuit(arguments[3].toInt()) ? 0 : 1;
    TestWindowsSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_WindowsSingleInstance.moc"

#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "platform/windows/WinInetProxy.h"
#include "platform/windows/WindowsCoreProcess.h"
#include "platform/windows/WindowsSystemEvents.h"
#include "platform/windows/WindowsTerminationEvents.h"
#include "services/core/CoreRecord.h"
#include "support/ProxiedCore.h"
#include "support/Await.h"
#include "support/WinInetLan.h"

using namespace WinInetLan;

namespace {
const LanOptions usersOwn{PROXY_TYPE_DIRECT | PROXY_TYPE_PROXY | PROXY_TYPE_AUTO_PROXY_URL,
                          "proxy.corp.example:8080", "*.corp.example;<local>", "http://wpad.corp.example/proxy.pac"};

bool isOurs(const LanOptions &options)
{
    return (options.flags & PROXY_TYPE_PROXY) && options.server.contains("127.0.0.1:10809");
}
} // namespace

// The end of a Windows session as the window receives it (run with the real "windows"
// platform, under Xvfb here): the proxy is back and the core ended by the time the
// WM_ENDSESSION message returns, without the event loop running again.
class TestWindowsSessionEnd : public QObject
{
    Q_OBJECT

    KeptLan usersOwnSettings;

    QTemporaryDir work;
    WinInetProxy proxy;
    WindowsCoreProcess control;
    std::unique_ptr<ProxiedCore> xray;
    WindowsTerminationEvents termination;
    QWindow window;
    HWND hwnd = nullptr;
    HANDLE core = nullptr;
    LanOptions usersState;

    static HWND hiddenWindow()
    {
        HWND found = nullptr;
        while ((found = FindWindowExW(nullptr, found, L"VexloraBroadcastWindow", nullptr))) {
            DWORD pid = 0;
            GetWindowThreadProcessId(found, &pid);
            if (pid == GetCurrentProcessId())
                return found;
        }
        return nullptr;
    }

    ProxiedCore::Options options() const
    {
        ProxiedCore::Options o;
        o.executableCandidates = {VEXLORA_STAND_IN_CORE};
        o.stopTimeout = std::chrono::milliseconds(500); // the stand-in gets no Ctrl+Break under Wine
        // Wine on a busy machine: a killed core's port can take seconds to be let go.
        o.startBudget = std::chrono::milliseconds(30000);
        o.coreRecordPath = work.filePath("xray_core.json");
        o.proxyBackupPath = work.filePath("proxy_backup.json");
        return o;
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), "windows");
        QVERIFY(termination.install());
        termination.setSessionEndWork([this] { xray->endSessionNow(); });
        window.resize(200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        hwnd = reinterpret_cast<HWND>(window.winId());
        // The termination requests' own window: top-level, so that broadcasts reach it,
        // and never shown.
        QVERIFY(hiddenWindow());
        QVERIFY(!IsWindowVisible(hiddenWindow()));
    }

    void init()
    {
        if (qstrcmp(QTest::currentTestFunction(), "aResumeIsAnnouncedOnce") == 0)
            return;
        QVERIFY(writeLan(usersOwn));
        usersState = readLan(); // as this system keeps it
        xray = std::make_unique<ProxiedCore>(proxy, control, options());
        const ServerModel server =
            ServerModel::fromVlessLink("vless://6f1c2a4e-8d3b-4c7a-9e21-5b0d7f3a8c19@127.0.0.1:443?security=none#Stand-in");
        QVERIFY(await(xray->connect(server, {}, "1.1.1.1", SplitMode::vpnOnly)));
        QVERIFY(isOurs(readLan()));
        core = OpenProcess(SYNCHRONIZE, FALSE, DWORD(CoreRecord(options().coreRecordPath).read().value().pid));
        QVERIFY(core);
    }

    void cleanup()
    {
        if (xray)
            await(xray->disconnect());
        xray.reset();
        if (core)
            CloseHandle(core);
        core = nullptr;
    }

    // Called off: nothing changes, and the work is still there for a later real end.
    void aSessionEndCalledOffChangesNothing()
    {
        QCOMPARE(SendMessageW(hwnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), LRESULT(TRUE));
        SendMessageW(hwnd, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
        QVERIFY(isOurs(readLan()));
        QCOMPARE(WaitForSingleObject(core, 0), DWORD(WAIT_TIMEOUT));
        QCOMPARE(xray->status(), VpnStatus::connected);
    }

    // To a shown window of Qt's (the client started to the tray, with only its hidden
    // window, is tried end to end in client_wine_core_tray: a session's end is once per
    // process).
    void theSessionEndPutsTheProxyBackAndEndsTheCore()
    {
        QCOMPARE(SendMessageW(hwnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), LRESULT(TRUE));
        QVERIFY(isOurs(readLan())); // asked only: nothing done yet
        SendMessageW(hwnd, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
        QCOMPARE(readLan(), usersState);
        QVERIFY(!QFile::exists(options().proxyBackupPath));
        QCOMPARE(WaitForSingleObject(core, 5000), DWORD(WAIT_OBJECT_0));
    }

    // The other broadcast the windows receive: a resume from sleep, announced once however
    // many windows got it.
    void aResumeIsAnnouncedOnce()
    {
        WindowsSystemEvents events;
        events.install();
        QSignalSpy resumed(&events, &SystemEvents::resumed);
        // The hidden window alone (started to the tray), then Qt's as well.
        SendMessageW(hiddenWindow(), WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
        QVERIFY(resumed.wait(2000));
        SendMessageW(hwnd, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
        QTest::qWait(100);
        QCOMPARE(resumed.size(), 1);
    }

};

QTEST_MAIN(TestWindowsSessionEnd)
#include "tst_WindowsSessionEnd.moc"

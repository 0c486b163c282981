/*
 * Drives VpnProvider through connects, server switches, sign-outs and disconnects, with real core
 * processes below it and a local HTTP service answering the address lookups. initTestCase builds
 * the proxy service, the server core and the lookup service once, and client() puts a new set of
 * client objects on top of them for a test. Calls go from the provider to the supervisor, and from
 * there to the core and the desktop proxy, while the address provider follows the connection and
 * looks the address up again. The tests share the local ports, the record folder and the proxy
 * settings, so a connection has to be down before the next test makes its own.
 */
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "fake_service/FakeVexloraService.h"
#include "platform/ProcessCommandRunner.h"
#include "platform/linux/LinuxCoreProcess.h"
#include "platform/linux/LinuxProxyService.h"
#include "providers/PublicAddressProvider.h"
#include "providers/VpnProvider.h"
#include "services/IpInfoService.h"
#include "services/SettingsService.h"
#include "services/diversion/PerAppRouting.h"
#include "services/StorageService.h"
#include "support/ProxiedCore.h"
#include "support/AppLog.h"
#include "support/ServerCore.h"
#include "support/TempSettings.h"

using namespace std::chrono_literals;

// The connection holder over the real supervisor: Debian's v2ray as the client core and
// as the VLESS server, GNOME's proxy settings in a keyfile, the fake service answering
// the IP lookups by name (so that, while connected, they travel through the tunnel), all
// in the test's own network namespace.
class TestVpnProvider : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    // A pointer because it is built in initTestCase, once the work folder is known to exist.
    // Declared after that folder, so it is destroyed before the folder is removed.
    std::unique_ptr<ServerCore> server;
    FakeVexloraService lookups;
    ProcessCommandRunner runner;
    std::unique_ptr<LinuxProxyService> proxy;
    LinuxCoreProcess control;

    // The services of one client. Members are destroyed in reverse order of declaration: address
    // first, then vpn, ipInfo and xray, and the settings and storage they use after them. A new
    // member belongs below whatever it refers to.
    struct Client
    {
        TempSettings files;
        StorageService storage{files.open(), CredentialStore(QStringLiteral("VexloraTest"))};
        SettingsService settings{storage};
        PerAppRouting perAppRouting{storage};
        std::unique_ptr<ProxiedCore> xray;
        std::unique_ptr<IpInfoService> ipInfo;
        std::unique_ptr<VpnProvider> vpn;
        std::unique_ptr<PublicAddressProvider> address;

        // This body runs while all members still exist. qWaitFor turns the event loop for up to 20
        // s, so a pending lookup can end here, also when a failed check has made the test return
        // early.
        ~Client()
        {
            // A look-up a route change started finishes before the services it runs on go.
            if (address)
                [[maybe_unused]] const bool idle = QTest::qWaitFor([this] { return !address->isLoading(); }, 20000);
        }
    };

    // Builds the client from the bottom up, since each constructor takes the objects made before
    // it. It returns when the first direct lookup has given an address, or after 10 s, so that
    // tests start with a known address and no request under way.
    std::unique_ptr<Client> client()
    {
        auto c = std::make_unique<Client>();
        ProxiedCore::Options xrayOptions;
        // Clients built one after another write the same two files, so a test can open the record
        // by its path to see what a connection left behind.
        xrayOptions.coreRecordPath = work.filePath("record/core.json");
        xrayOptions.proxyBackupPath = work.filePath("record/proxy.json");
        c->xray = std::make_unique<ProxiedCore>(*proxy, control, xrayOptions);
        c->xray->setPerAppRouting(&c->perAppRouting);
        IpInfoService::Options ipOptions;
        const QUrl byName(QStringLiteral("http://localhost:%1").arg(lookups.baseUrl().port()));
        ipOptions.ipifyUrl = byName;
        ipOptions.ipEchoUrl = byName;
        ipOptions.geolocationUrl = byName;
        // Longer than the 1500 ms delay in slowLookupOfTheOldStateIsNotShown, so that the slow
        // reply there arrives as an answer and not as a timeout.
        ipOptions.requestTimeout = 3s;
        ipOptions.retryDelay = 10ms;
        c->ipInfo = std::make_unique<IpInfoService>(std::make_unique<ProxyHttpClient>(), ipOptions);
        // Short times keep the tests quick. The lower bound of 180 ms in
        // switchingServersStaysOneBusyPeriod goes with the 200 ms given here, so the two change
        // together.
        c->vpn = std::make_unique<VpnProvider>(*c->xray, c->settings, VpnProvider::Options{100ms, 200ms});
        c->address = std::make_unique<PublicAddressProvider>(*c->ipInfo, c->settings, *c->vpn,
                                                             PublicAddressProvider::Options{300ms, true});
        // The first lookup, scheduled by the constructor, goes direct.
        [[maybe_unused]] const bool looked =
            QTest::qWaitFor([&] { return !c->address->isLoading() && c->address->ipInfo() != IpInfo::empty(); }, 10000);
        return c;
    }

    // gsettings prints strings with their own single quotes, and trimmed() takes off just the line
    // end. Comparisons therefore need the inner quotes, as in "'none'".
    QString proxyMode() const
    {
        ProcessCommandRunner r;
        return await(r.run("gsettings", {"get", "org.gnome.system.proxy", "mode"})).standardOutput.trimmed();
    }

private slots:
    // A failed QVERIFY here makes Qt Test skip the test functions, so they don't have to check
    // proxy or server for null.
    void initTestCase()
    {
        QVERIFY(work.isValid());
        QVERIFY(prepareCoreEnvironment(work.path()));
        proxy = std::make_unique<LinuxProxyService>(runner, QStringLiteral("GNOME"), true, QString());
        // link(0, …) and link(1, …) give the two servers that the switch test moves between, with
        // the same server core object behind both.
        server = std::make_unique<ServerCore>(work.path(), QStringList{"d3b5c2a4-1f5e-4c8b-9a7d-0e6f5a4b3c21",
                                                                      "9a1c7e52-4b0d-4f6e-8c3a-2d5b7e9f1a04"});
        QVERIFY(server->start());
        QVERIFY(lookups.listen());
    }

    // The first connect is started and not awaited, so the next two calls arrive while it runs.
    // Both give false at once instead of being queued, and the first one still ends connected.
    void twoQuickConnectsStartOneConnection()
    {
        auto c = client();
        auto first = c->vpn->connect(ServerModel::fromVlessLink(server->link(0, "A")));
        // Already true with no turn of the event loop in between: connect() marks the provider
        // busy before it returns. Without that, two clicks in a row could both get through.
        QVERIFY(c->vpn->isActionInProgress());
        QVERIFY(!await(c->vpn->connect(ServerModel::fromVlessLink(server->link(0, "A")))));
        QVERIFY(!await(c->vpn->disconnect())); // refused too
        QVERIFY(await(std::move(first)));
        QVERIFY(c->vpn->isConnected());
        // The link is parsed a second time for this comparison, so the id has to follow from the
        // link's content. An id made anew at each parse would not match the one stored in the
        // settings.
        QCOMPARE(c->settings.settings().lastConnectedServerId(), ServerModel::fromVlessLink(server->link(0, "A")).id());
        QVERIFY(await(c->vpn->disconnect()));
        QCOMPARE(c->vpn->status(), VpnStatus::disconnected);
    }

    // Unlike disconnect(), disconnectWhenIdle() is not refused during another action: it waits for
    // the connect to end and then takes the connection down. The connect's own result is still
    // true, which shows that it was completed and then undone, not cancelled.
    void signOutDuringAConnectEndsDisconnected()
    {
        auto c = client();
        auto connecting = c->vpn->connect(ServerModel::fromVlessLink(server->link(0, "A")));
        QVERIFY(await(c->vpn->disconnectWhenIdle()));
        QVERIFY(await(std::move(connecting)));
        QCOMPARE(c->vpn->status(), VpnStatus::disconnected);
        // Looks for three traces of a connection: the core's record, the desktop proxy and the
        // listener on the SOCKS port 10808. The status alone would not show a core left running.
        QVERIFY(!CoreRecord(work.filePath("record/core.json")).read());
        QCOMPARE(proxyMode(), "'none'");
        QVERIFY(!await(TcpProbe::canConnect("127.0.0.1", 10808, 200ms)));
    }

    // The spy is created after the first connect, so it counts the switch alone. Stopping A and
    // starting B must give one actionFinished, or the interface would look idle between the two
    // cores.
    void switchingServersStaysOneBusyPeriod()
    {
        auto c = client();
        QVERIFY(await(c->vpn->connect(ServerModel::fromVlessLink(server->link(0, "A")))));
        QSignalSpy finished(c->vpn.get(), &VpnProvider::actionFinished);
        QElapsedTimer timer;
        timer.start();
        // Called while connected to A. The provider turns this into a disconnect followed by a
        // connect, because the supervisor below it refuses a connect while a connection is up.
        QVERIFY(await(c->vpn->connect(ServerModel::fromVlessLink(server->link(1, "B")))));
        // Qt's coarse timers may fire up to 5 percent early, so a pause of 200 ms can last 190 ms;
        // 180 leaves a little more room.
        QVERIFY(timer.elapsed() >= 180); // the pause between the two cores (coarse timers)
        QCOMPARE(finished.count(), 1);
        QCOMPARE(c->vpn->currentServer()->region(), "B");
        QVERIFY(appLog().contains("🔄 [VpnProvider] Переключение с A на B"));
        QVERIFY(await(c->vpn->disconnect()));
    }

    void publicIpIsLookedUpThroughTheTunnelAfterAConnect()
    {
        auto c = client();
        QVERIFY(!c->ipInfo->client().lastRequestProxied());
        QVERIFY(await(c->vpn->connect(ServerModel::fromVlessLink(server->link(0, "A")))));
        // The access log keeps growing, so its present length marks where the lines of this lookup
        // begin. The check below searches only what comes after it.
        const QByteArray before = server->accessLog();
        QSignalSpy changes(c->vpn.get(), &VpnProvider::changed);
        // The refresh scheduled by the connect is the first to go through the proxy.
        QTRY_VERIFY_WITH_TIMEOUT(c->ipInfo->client().lastRequestProxied() && !c->address->isLoading(), 10000);
        QCOMPARE(c->address->ipInfo(), IpInfo("203.0.113.7", "Нидерланды", "Амстердам"));
        QVERIFY(c->ipInfo->client().lastRequestProxied());
        // The server core writes its access log on its own time: waited for.
        QTRY_VERIFY2(server->accessLog().mid(before.size()).contains(QStringLiteral("tcp:localhost:%1").arg(lookups.baseUrl().port()).toUtf8()),
                     server->accessLog().mid(before.size()).constData());
        QTRY_VERIFY(changes.count() >= 3); // the redraw ticks while connected

        QVERIFY(await(c->vpn->disconnect()));
        // An explicit update gives a future to wait for, so the route can be checked as soon as it
        // ends. The fake service gives the same address by either route, which leaves
        // lastRequestProxied() to tell them apart.
        await(c->address->update());
        QVERIFY(!c->ipInfo->client().lastRequestProxied());
        QCOMPARE(c->address->ipInfo().ip(), "203.0.113.7");
    }

    // The location is asked in the interface's language, and asked again when it changes.
    void locationFollowsTheInterfacesLanguage()
    {
        auto c = client();
        // The checks look at last(), so the request that carries the language has to be the final
        // one of a lookup.
        QVERIFY(lookups.requests().last().path.endsWith("lang=ru"));
        const qsizetype before = lookups.requests().size();
        await(c->settings.setLanguage("en"));
        QTRY_VERIFY(lookups.requests().size() > before && lookups.requests().last().path.endsWith("lang=en"));
        // The lookup must be over before its requests are counted, or a late one would be blamed
        // on the statistics setting changed next.
        QTRY_VERIFY(!c->address->isLoading());
        const qsizetype after = lookups.requests().size();
        await(c->settings.setShowStatistics(false)); // another setting: nothing asked again
        QTest::qWait(200);
        QCOMPARE(lookups.requests().size(), after);
    }

    // A slow direct lookup still runs when the connect is done: its answer is not taken
    // for the connection's, and the lookup through the tunnel follows it.
    void slowLookupOfTheOldStateIsNotShown()
    {
        auto c = client();
        // The delay of 1500 ms is meant to keep this direct lookup pending while the connect runs.
        // Its address differs from the later one, so a stale answer can be recognised.
        lookups.setIpJsonAnswer({200, R"({"ip":"198.51.100.9"})", "application/json", 1500ms, false});
        auto direct = c->address->update();
        QVERIFY(c->address->isLoading());
        QVERIFY(await(c->vpn->connect(ServerModel::fromVlessLink(server->link(0, "A")))));
        QCOMPARE(c->address->ipInfo(), IpInfo::empty()); // not the address of the old state
        // From here on the service answers with 203.0.113.7. If the provider took the late direct
        // answer for the connection's, the address below would read 198.51.100.9.
        lookups.setIpJsonAnswer({200, R"({"ip":"203.0.113.7"})", "application/json", 0ms, false});
        await(std::move(direct));
        QTRY_VERIFY_WITH_TIMEOUT(!c->address->isLoading(), 10000);
        QCOMPARE(c->address->ipInfo().ip(), "203.0.113.7");
        QVERIFY(c->ipInfo->client().lastRequestProxied());

        // A disconnect looks the address up again, directly.
        QVERIFY(await(c->vpn->disconnect()));
        // The old address is cleared by the time disconnect() has finished, before any new answer,
        // so the tunnel's address is not shown for a direct connection.
        QCOMPARE(c->address->ipInfo(), IpInfo::empty());
        // Both conditions are needed: right after the disconnect nothing may be loading yet, while
        // the address is still empty.
        QTRY_VERIFY_WITH_TIMEOUT(!c->address->isLoading() && c->address->ipInfo() != IpInfo::empty(), 10000);
        QVERIFY(!c->ipInfo->client().lastRequestProxied());
    }

    void splitTunnellingRunsOnlyWhenSwitchedOn()
    {
        auto c = client();
        await(c->settings.updateSettings(c->settings.settings().copyWith({.splitTunneling = true})));
        QVERIFY(await(c->vpn->connect(ServerModel::fromVlessLink(server->link(0, "A")))));
        // With the setting on and no application chosen, the step still runs: it logs that there
        // is nothing to route and then counts as applied, so the connect succeeds.
        QVERIFY(appLog().contains("SplitTunneling: Нет приложений для маршрутизации"));
        QVERIFY(appLog().contains("✅ [VpnProvider] Split Tunneling применен"));
        QVERIFY(await(c->vpn->disconnect()));
        QVERIFY(appLog().contains("VPN: Удаление правил Split Tunneling..."));
        c->vpn->dispose();
        // Created after dispose(), so signals sent by dispose() itself are not counted. The
        // address update that follows must not make the disposed provider announce a change.
        QSignalSpy changes(c->vpn.get(), &VpnProvider::changed);
        await(c->address->update());
        QCOMPARE(changes.count(), 0);
    }

    void coreVersionsAreRead_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("text");
        // The text keeps the name and the number and drops the rest, the second line included:
        // "V2Ray 4.34.0 (user) …" becomes "V2Ray 4.34.0".
        QTest::newRow("v2ray") << "V2Ray 4.34.0 (user) 20230518-074445 (go1.19.8 linux/amd64)\nA unified platform" << "V2Ray 4.34.0";
        QTest::newRow("xray") << "Xray 26.3.27 (Xray, Penetrates Everything.) abc (go1.24 linux/amd64)" << "Xray 26.3.27";
        QTest::newRow("older xray") << "Xray 1.8.24 (Xray, Penetrates Everything.) Custom" << "Xray 1.8.24";
        // Output without a name and version gives no value, and the test turns that into an empty
        // string for the comparison.
        QTest::newRow("not a core") << "usage: something" << "";
    }
    void coreVersionsAreRead()
    {
        QFETCH(QString, output);
        QFETCH(QString, text);
        const std::optional<CoreVersion> version = CoreVersion::fromOutput(output);
        QCOMPARE(version ? version->text() : QString(), text);
    }

    // An Xray older than REALITY servers accept (a stand-in printing an old version line):
    // a connect to such a server says so, and is still tried.
    void anOldXrayIsSaidForARealityServer()
    {
        QTemporaryDir bin;
        const QString oldXray = bin.filePath("xray");
        {
            // The inner block closes the script before it is run. Linux refuses to execute a file
            // that is still open for writing.
            QFile script(oldXray);
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\necho 'Xray 25.1.30 (Xray, Penetrates Everything.) old (go1.23 linux/amd64)'\nexit 0\n");
        }
        QFile::setPermissions(oldXray, QFile::permissions(oldXray) | QFileDevice::ExeOwner);
        ProxiedCore::Options options;
        options.coreRecordPath = work.filePath("record/old-core.json");
        options.proxyBackupPath = work.filePath("record/old-proxy.json");
        // This list replaces the usual places to look, so the supervisor finds the script and not
        // the working core.
        options.executableCandidates = {oldXray};
        ProxiedCore xray(*proxy, control, options);
        TempSettings files;
        StorageService storage{files.open(), CredentialStore(QStringLiteral("VexloraTest"))};
        SettingsService settings{storage};
        VpnProvider vpn(xray, settings);
        QSignalSpy outdated(&vpn, &VpnProvider::coreOutdated);
        // The script prints its version line whatever its arguments are and exits at once, so the
        // connect cannot succeed. Its result is ignored, and only the coreOutdated signal counts.
        await(vpn.connect(ServerModel::fromVlessLink(
            QStringLiteral("vless://%1@127.0.0.1:9?security=reality&pbk=P&sid=s&sni=a.example#R").arg(QStringLiteral("6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f")))));
        QCOMPARE(outdated.count(), 1);
        QCOMPARE(outdated.first().first().value<CoreVersion>().text(), "Xray 25.1.30");
        QCOMPARE(vpn.coreVersion()->text(), "Xray 25.1.30");
        // Brings the provider to rest before the local objects go; vpn is destroyed first, then
        // the settings and the supervisor it refers to.
        await(vpn.disconnectWhenIdle());
    }
};

// Makes a QCoreApplication, so the test needs no display but still has the event loop its waits
// depend on.
QTEST_GUILESS_MAIN(TestVpnProvider)
#include "tst_VpnProvider.moc"

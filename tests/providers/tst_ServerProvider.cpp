/*
 * Exercises ServerProvider's list, selection, marks and measurements against loopback ports, a
 * stored server list and a fake subscription service. Most tests save servers first and then build
 * a holder that reads them; others hand it a list through acceptServers(), which is also how a
 * refresh arrives. The later tests attach a RealDelayService, so the choice of the fastest server
 * rests on requests through a tunnel and not only on TCP pings. Measurements run in the
 * background, so a test waits for them, awaits their task or cancels them before it checks
 * figures. The account fixture is rebuilt around each test, while the listening port and the
 * refused port are set up once for the whole run.
 */
#include <algorithm>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include "models/PingQuality.h"
#include "platform/linux/LinuxCoreProcess.h"
#include "providers/ServerProvider.h"
#include "services/RealDelayService.h"
#include "support/AccountFixture.h"
#include "support/AppLog.h"
#include "support/ServerCore.h"

using namespace std::chrono_literals;

namespace {
// The same arguments give models with the same server id, which the tests use to present "the same
// server" again as a new object. The name after the # comes back as region().
QString link(const QString &user, quint16 port, const QString &name)
{
    return QStringLiteral("vless://%1@127.0.0.1:%2?security=none#%3").arg(user).arg(port).arg(name);
}

// Keeps the list's order, so comparing the result checks the order of the servers as well as which
// are present.
QStringList regions(const QList<ServerModel> &servers)
{
    QStringList names;
    for (const ServerModel &server : servers)
        names << server.region();
    return names;
}

// Takes the model by value, so the caller's own model keeps its ping and mark.
ServerModel withPing(ServerModel server, std::optional<int> ping, bool favourite = false)
{
    server.setPing(ping);
    return server.copyWith(favourite);
}
} // namespace

// The server holder over a real settings file and the fake subscription service; the
// servers it measures are loopback ports, in the test's own network namespace.
class TestServerProvider : public QObject
{
    Q_OBJECT

    std::unique_ptr<AccountFixture> f;
    // Only has to listen: the system completes the TCP handshake by itself, so a ping succeeds
    // though nothing here accepts the connection.
    QTcpServer open;
    // A port with no listener behind it, so a connection to it is refused at once instead of
    // running into the timeout.
    quint16 closed = 0;

    // Returns once the stored list is loaded, but not once it is measured: loading also starts a
    // ping round that may still be running. Tests that compare pings first wait for isPinging() to
    // turn false.
    std::unique_ptr<ServerProvider> provider()
    {
        auto holder = std::make_unique<ServerProvider>(f->storage, *f->auth, PingService(PingService::Options{1000ms, 64}));
        await(holder->loaded());
        return holder;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(open.listen(QHostAddress::LocalHost));
        // Listening without a port number makes the system pick a free one. The probe closes at
        // the end of this function, which leaves that port refusing connections.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        // Has to be read while the probe still listens; a closed server reports port 0.
        closed = probe.serverPort();
    }

    // Runs before each test function and each data row, so stored servers and service answers
    // don't carry over from one to the next.
    void init() { f = std::make_unique<AccountFixture>(); }
    // Holders are locals of the test bodies, so they are gone before the storage and auth objects
    // they refer to.
    void cleanup() { f.reset(); }

    void emptyStoreSelectsAndMeasuresNothing()
    {
        auto holder = provider();
        QVERIFY(!holder->hasServers());
        QVERIFY(!holder->selectedServer());
        QVERIFY(!holder->isPinging() && !holder->isLoading());
        // With nothing to choose from, the task still has to finish; the log line is the only
        // trace it leaves.
        await(holder->selectFastestServer());
        QVERIFY(appLog().contains("[WARNING] No servers available to select fastest"));
    }

    void loadingSelectsTheFirstAndMeasures()
    {
        ServerModel stored = ServerModel::fromVlessLink(link("b", closed, "Refused"));
        stored.setPing(70); // from an earlier measurement: a failed one keeps it
        await(f->storage.saveServers({ServerModel::fromVlessLink(link("a", open.serverPort(), "Open")), stored}));
        auto holder = provider();
        QCOMPARE(holder->selectedServer()->region(), "Open");
        QTRY_VERIFY(!holder->isPinging());
        QVERIFY(holder->servers()[0].ping().has_value());
        QCOMPARE(holder->servers()[1].ping(), 70);
        // The selection was made before the ping came in, so equal figures show that a measurement
        // reaches the selected server as well as the list.
        QCOMPARE(holder->selectedServer()->ping(), holder->servers()[0].ping());
        // Measured pings stay in memory.
        QVERIFY(!f->storage.getServers()[0].ping());
    }

    void pingQualityBands_data()
    {
        QTest::addColumn<std::optional<int>>("ping");
        QTest::addColumn<PingQuality>("quality");
        QTest::newRow("49") << std::optional<int>(49) << PingQuality::excellent;
        QTest::newRow("80") << std::optional<int>(80) << PingQuality::good;
        QTest::newRow("199") << std::optional<int>(199) << PingQuality::fair;
        // 199 and 200 lie on the two sides of the border between fair and poor.
        QTest::newRow("200") << std::optional<int>(200) << PingQuality::poor;
        // No measurement is a band of its own, not a poor ping.
        QTest::newRow("none") << std::optional<int>() << PingQuality::unknown;
    }
    void pingQualityBands()
    {
        QFETCH(std::optional<int>, ping);
        QFETCH(PingQuality, quality);
        QCOMPARE(pingQuality(ping), quality);
    }

    // A new list keeps what the user did and what this run measured, by server id.
    void acceptedListKeepsMarksPingsAndSelection()
    {
        const ServerModel open1 = ServerModel::fromVlessLink(link("a", open.serverPort(), "Open"));
        const ServerModel refused = ServerModel::fromVlessLink(link("b", closed, "Refused"));
        await(f->storage.saveServers({open1, refused}));
        auto holder = provider();
        QTRY_VERIFY(!holder->isPinging());
        const std::optional<int> measured = holder->servers()[0].ping();
        // Without a real figure here, the later comparison could pass with both sides empty.
        QVERIFY(measured);
        holder->toggleFavorite(holder->servers()[1]);
        holder->selectServer(holder->servers()[1]);

        const ServerModel added = ServerModel::fromVlessLink(link("c", closed, "Added"));
        QSignalSpy changes(holder.get(), &ServerProvider::changed);
        holder->acceptServers({withPing(added, 90), open1, refused}); // as the service sends them: no marks
        // One notice covers the whole replacement, although the list, the pings and the marks are
        // all merged in that call.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(regions(holder->servers()), QStringList({"Added", "Open", "Refused"}));
        // A ping that comes with the new list is kept when this run has none of its own for that
        // server.
        QCOMPARE(holder->servers()[0].ping(), 90);
        QCOMPARE(holder->servers()[1].ping(), measured);
        QVERIFY(holder->servers()[2].is_favorite());
        // The selection follows the id, not the position: "Refused" moved from index 1 to index 2.
        QCOMPARE(holder->selectedServer()->region(), "Refused");

        holder->acceptServers({added});
        QCOMPARE(holder->selectedServer()->region(), "Added"); // gone: the first instead
        holder->reset();
        QVERIFY(!holder->hasServers() && !holder->selectedServer());
    }

    // A refresh that lands while the measurement runs: the measurement still reaches the
    // list shown afterwards, by server id.
    void measurementOutlivesARefreshDuringIt()
    {
        const ServerModel open1 = ServerModel::fromVlessLink(link("a", open.serverPort(), "Open"));
        await(f->storage.saveServers({open1}));
        auto holder = provider();
        QTRY_VERIFY(!holder->isPinging());
        // Loading has already measured this server, and the holder would give that ping back by
        // id. The reset forgets it, so the next list starts without one.
        holder->reset(); // nothing measured in this run
        holder->acceptServers({open1});
        QVERIFY(!holder->servers()[0].ping());
        // The task is held, not awaited, so that the list can be replaced while the measurement is
        // still under way.
        auto measuring = holder->measurePingForAllServers();
        holder->acceptServers({ServerModel::fromVlessLink(link("a", open.serverPort(), "Open"))});
        await(std::move(measuring));
        QVERIFY(holder->servers()[0].ping().has_value());
        QVERIFY(holder->selectedServer()->ping().has_value());
        // A further replacement shows that the figure is remembered by the holder and not just
        // written into the list of that moment.
        holder->acceptServers({ServerModel::fromVlessLink(link("a", open.serverPort(), "Open"))});
        QVERIFY(holder->servers()[0].ping().has_value());
    }

    void favouriteToggledTwiceIsStoredBothTimes()
    {
        await(f->storage.saveServers({ServerModel::fromVlessLink(link("a", closed, "One"))}));
        auto holder = provider();
        QSignalSpy changes(holder.get(), &ServerProvider::changed);
        holder->toggleFavorite(holder->servers()[0]);
        QVERIFY(holder->servers()[0].is_favorite());
        // The mark changes in memory at once, but the write to the store completes later, hence
        // the retry here and the plain check above.
        QTRY_VERIFY(f->storage.getServers()[0].is_favorite());
        holder->toggleFavorite(holder->servers()[0]);
        QVERIFY(!holder->servers()[0].is_favorite());
        QTRY_VERIFY(!f->storage.getServers()[0].is_favorite());
        QCOMPARE(changes.count(), 2);
        holder->toggleFavorite(ServerModel::fromVlessLink(link("unknown", 1, "X"))); // not listed: nothing
        QCOMPARE(changes.count(), 2);
    }

    void refreshKeepsOrReplacesTheSelection()
    {
        await(f->auth->login(AccountFixture::activeKey));
        const QString one = link("a", closed, "One");
        const QString two = link("b", closed, "Two");
        f->service.setAccount(AccountFixture::activeKey, FakeVexloraService::subscription(true, true, "ACTIVE", {one, two}));
        // Puts both servers into the store before the holder exists, so that provider() loads them
        // and index 1 is "Two".
        await(f->auth->refreshSubscription());
        auto holder = provider();
        holder->selectServer(holder->servers()[1]);

        // refreshServers() gets its list through this signal: the auth service announces the
        // stored servers and the holder accepts them. Without the connection, the holder would go
        // on showing the old list.
        connect(f->auth.get(), &AuthService::serversStored, holder.get(), &ServerProvider::acceptServers);
        await(holder->refreshServers());
        QCOMPARE(holder->selectedServer()->region(), "Two"); // still listed

        f->service.setAccount(AccountFixture::activeKey, FakeVexloraService::subscription(true, true, "ACTIVE", {one}));
        await(holder->refreshServers());
        QCOMPARE(holder->selectedServer()->region(), "One"); // gone: the first instead

        // An empty list is a valid answer: it clears the selection, and loading still ends.
        f->service.setAccount(AccountFixture::activeKey, FakeVexloraService::subscription(true, true, "ACTIVE", {}));
        await(holder->refreshServers());
        QVERIFY(!holder->selectedServer());
        QVERIFY(!holder->isLoading());
    }

    void fastestAfterMeasuringAndWhenAllFail()
    {
        // The unreachable server comes first and is therefore the initial selection, so ending on
        // "Up" proves that the choice moved it.
        await(f->storage.saveServers({ServerModel::fromVlessLink(link("a", closed, "Down")),
                                      ServerModel::fromVlessLink(link("b", open.serverPort(), "Up"))}));
        auto holder = provider();
        QTRY_VERIFY(!holder->isPinging());
        await(holder->selectFastestServer());
        QCOMPARE(holder->selectedServer()->region(), "Up");
        QVERIFY(appLog().contains("[INFO] Selected fastest server: Up ("));

        await(f->storage.saveServers({ServerModel::fromVlessLink(link("c", closed, "Down"))}));
        auto failing = provider();
        QTRY_VERIFY(!failing->isPinging());
        // No ping exists, so the call measures once more, finds nothing and leaves the selection
        // on the first server.
        await(failing->selectFastestServer());
        QCOMPARE(failing->selectedServer()->region(), "Down");
        QVERIFY(appLog().contains("[INFO] No ping data available, measuring..."));
        QVERIFY(appLog().contains("[WARNING] No server with ping data found"));
    }

    // "Оптимальный сервер" picks among the servers whose tunnel works: the wrong user id's
    // TCP figure is the best of the list, and it is passed over. Without a real figure at
    // hand the best five by TCP are measured first; with figures at hand nothing is.
    void fastestSkipsAServerWhoseTunnelFails()
    {
        QTemporaryDir work;
        const QString good = QStringLiteral("6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f");
        // The core knows only this user id. Both models point at its port, so they are equally
        // reachable by TCP and differ only in whether the tunnel works.
        ServerCore server(work.path(), {good});
        QVERIFY(server.start());
        ServerModel wrong = ServerModel::fromVlessLink(link("0badc0de-0000-4000-8000-000000000001", server.port(), "Wrong id"));
        wrong.setPing(1);
        ServerModel works = ServerModel::fromVlessLink(link(good, server.port(), "Works"));
        works.setPing(40);
        await(f->storage.saveServers({wrong, works}));
        // The list is read by loadStored() below, and the stored pings of 1 and 40 decide the
        // first choice.
        ServerProvider holder(f->storage, *f->auth, PingService(), false);
        holder.loadStored();
        QCOMPARE(holder.fastestMeasured()->region(), "Wrong id"); // by TCP alone

        LinuxCoreProcess control;
        RealDelayService::Options options;
        // The request through the tunnel ends at the local fake service, so a working server gets
        // its answer without any outside network.
        options.url = QUrl(f->service.baseUrl().toString() + QStringLiteral("/generate_204"));
        options.connectTimeout = 1500ms;
        options.totalTimeout = 3000ms;
        RealDelayService delays(control, options);
        holder.attachRealDelay(&delays);
        QElapsedTimer took;
        took.start();
        await(holder.selectFastestServer());
        const qint64 measuring = took.elapsed();
        QCOMPARE(holder.selectedServer()->region(), "Works");
        // The failure is recorded as a figure that doesn't work, which is different from having no
        // figure at all.
        QVERIFY(!holder.realDelay(wrong.id())->works());
        QVERIFY(holder.realDelay(works.id())->works());
        took.restart();
        await(holder.selectFastestServer());
        // The two times are only reported; no limit is checked, as they depend on the machine.
        qInfo("the fastest server chosen in %lld ms with the candidates measured first, %lld ms with figures at hand",
              measuring, took.elapsed());
        QCOMPARE(holder.selectedServer()->region(), "Works");
        // The argument leaves that server out of the choice. Only "Wrong id" remains, and its
        // failed tunnel rules it out despite its ping of 1.
        QCOMPARE(holder.fastestMeasured(works.id()), std::nullopt); // the failing one is never a choice
    }

    // A failure through the core ages: older than its lifetime, or measured before a
    // network change or a resume, it reads as not measured and no longer keeps the server
    // from the choices; a server a connection carries traffic through loses its failure.
    void failuresAge_data()
    {
        QTest::addColumn<int>("minutesAgo");
        QTest::addColumn<bool>("networkChangedSince");
        QTest::addColumn<bool>("counts");
        QTest::newRow("fresh") << 1 << false << true;
        // Age and network change are tested apart: this row is too old on an unchanged network,
        // the next is only a minute old but precedes the change.
        QTest::newRow("older than the lifetime") << 11 << false << false;
        QTest::newRow("before a network change") << 1 << true << false;
    }
    void failuresAge()
    {
        QFETCH(int, minutesAgo);
        QFETCH(bool, networkChangedSince);
        QFETCH(bool, counts);
        ServerModel failing = ServerModel::fromVlessLink(link("6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f", 10001, "Failing"));
        // The best TCP ping belongs to the failing server, so it wins whenever its failure doesn't
        // count. "Other", with 50, wins only while the failure does.
        failing.setPing(1);
        ServerModel other = ServerModel::fromVlessLink(link("6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f", 10002, "Other"));
        other.setPing(50);
        ServerProvider holder(f->storage, *f->auth, PingService(), false);
        LinuxCoreProcess control;
        RealDelayService delays(control);
        holder.attachRealDelay(&delays);
        holder.acceptServers({failing, other});
        delays.cancel(); // the background measurement: the figure below stands for its outcome
        // Emits the service's own signal by hand, which allows a measurement time in the past: 11
        // minutes ago becomes 660 seconds before now.
        emit delays.measured(failing.id(), {RealDelay::Outcome::noAnswer, 0, QStringLiteral("нет ответа через сервер"),
                                            QDateTime::currentDateTime().addSecs(-60 * minutesAgo)});
        if (networkChangedSince)
            holder.noteNetworkChange();
        // Drops any measurement running after the network change, so that a new figure can't
        // replace the one under test.
        delays.cancel();
        QCOMPARE(holder.realDelay(failing.id()).has_value(), counts);
        QCOMPARE(holder.fastestMeasured()->region(), counts ? "Other" : "Failing");
        // Done in every row, so a failure that still counts must go as well as one that has
        // already expired.
        holder.noteCarriesTraffic(failing.id());
        QVERIFY(!holder.realDelay(failing.id()));
    }

    // "Оптимальный сервер" measures its candidates in a batch of their own at once, not
    // after the background measurement under way (here one that waits long on silent
    // servers), and says meanwhile that it is choosing.
    void theFastestChoiceDoesNotWaitForTheBackground()
    {
        QTemporaryDir work;
        const QString user = QStringLiteral("6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f");
        ServerCore server(work.path(), {user});
        QVERIFY(server.start());
        QTcpServer silent; // takes connections, never answers
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QList<ServerModel> list;
        ServerModel works = ServerModel::fromVlessLink(link(user, server.port(), "Works"));
        // The best ping in the list puts this server among the candidates; the silent ones follow
        // with 100 to 119.
        works.setPing(1);
        list << works;
        for (int i = 0; i < 20; ++i) {
            // The suffix runs from 10 to 29, two digits each time, so the 20 ids are distinct and
            // all have the full length of a UUID.
            ServerModel slow = ServerModel::fromVlessLink(link(QStringLiteral("6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e%1").arg(10 + i),
                                                               silent.serverPort(), QStringLiteral("Silent %1").arg(i)));
            slow.setPing(100 + i);
            list << slow;
        }
        await(f->storage.saveServers(list));
        ServerProvider holder(f->storage, *f->auth, PingService(), false);
        holder.loadStored();
        LinuxCoreProcess control;
        RealDelayService::Options options;
        options.url = QUrl(f->service.baseUrl().toString() + QStringLiteral("/generate_204"));
        // Long enough for the silent servers to keep the background batch busy during the whole
        // choice; a short timeout would let it end early and prove nothing.
        options.connectTimeout = 30s;
        options.totalTimeout = 30s;
        RealDelayService delays(control, options);
        holder.attachRealDelay(&delays);
        auto background = holder.measureRealDelays();
        QTRY_VERIFY(delays.isRunning());
        QSignalSpy changes(&holder, &ServerProvider::changed);
        bool sawChoosing = false;
        // isChoosing() is false before and after the choice, so it has to be sampled while the
        // holder announces changes.
        connect(&holder, &ServerProvider::changed, &holder, [&] { sawChoosing = sawChoosing || holder.isChoosing(); });
        await(holder.selectFastestServer());
        QCOMPARE(holder.selectedServer()->region(), "Works");
        QVERIFY(holder.realDelay(works.id())->works());
        QVERIFY(sawChoosing);
        QVERIFY(!holder.isChoosing());
        QVERIFY(delays.isRunning()); // the background measurement goes on
        // Ends the batch early; otherwise the await below could last until the 30-second timeouts.
        delays.cancel();
        await(std::move(background));
    }

    // The same servers in another order (a service that reorders its list, read every
    // minute) start no measurement; another server does.
    void theSameServersInAnotherOrderAreNotMeasuredAgain()
    {
        QTemporaryDir work;
        const QString user = QStringLiteral("6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f");
        ServerCore server(work.path(), {user});
        QVERIFY(server.start());
        ServerProvider holder(f->storage, *f->auth, PingService(), false);
        LinuxCoreProcess control;
        RealDelayService::Options options;
        options.url = QUrl(f->service.baseUrl().toString() + QStringLiteral("/generate_204"));
        RealDelayService delays(control, options);
        holder.attachRealDelay(&delays);
        // One user on three neighbouring ports makes three different servers, so the port alone is
        // enough to tell them apart.
        QList<ServerModel> list{ServerModel::fromVlessLink(link(user, server.port(), "A")),
                                ServerModel::fromVlessLink(link(user, server.port() + 1, "B")),
                                ServerModel::fromVlessLink(link(user, server.port() + 2, "C"))};
        // Counts completed measurement runs; accepting a list starts them without a call from the
        // test.
        QSignalSpy runs(&delays, &RealDelayService::finished);
        holder.acceptServers(list);
        QTRY_COMPARE_WITH_TIMEOUT(runs.count(), 1, 20000);
        QTRY_VERIFY(!holder.isPinging());
        std::reverse(list.begin(), list.end());
        holder.acceptServers(list);
        // Gives a wrongly started measurement time to show up, since its absence can't be waited
        // for.
        QTest::qWait(300);
        QVERIFY(!delays.isRunning());
        QCOMPARE(runs.count(), 1);
        // After the reversal the last entry is "A". Replacing it with "D" keeps the length at
        // three, so the new run must come from a changed server and not from a changed count.
        list.removeLast();
        list << ServerModel::fromVlessLink(link(user, server.port() + 3, "D"));
        holder.acceptServers(list);
        QTRY_COMPARE_WITH_TIMEOUT(runs.count(), 2, 20000);
    }
};

// Runs the tests on a QCoreApplication, which gives sockets and timers an event loop without
// needing a display. The class with Q_OBJECT is defined in this source file, so its moc output has
// to be included after it.
QTEST_GUILESS_MAIN(TestServerProvider)
#include "tst_ServerProvider.moc"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include "models/PingQuality.h"
#include "providers/ServerProvider.h"
#include "support/AccountFixture.h"
#include "support/AppLog.h"

using namespace std::chrono_literals;

namespace {
QString link(const QString &user, quint16 port, const QString &name)
{
    return QStringLiteral("vless://%1@127.0.0.1:%2?security=none#%3").arg(user).arg(port).arg(name);
}

QStringList regions(const QList<ServerModel> &servers)
{
    QStringList names;
    for (const ServerModel &server : servers)
        names << server.region();
    return names;
}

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
    QTcpServer open;
    quint16 closed = 0;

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
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        closed = probe.serverPort();
    }

    void init() { f = std::make_unique<AccountFixture>(); }
    void cleanup() { f.reset(); }

    void emptyStoreSelectsAndMeasuresNothing()
    {
        auto holder = provider();
        QVERIFY(!holder->hasServers());
        QVERIFY(!holder->selectedServer());
        QVERIFY(!holder->isPinging() && !holder->isLoading());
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
        QCOMPARE(holder->selectedServer()->ping(), holder->servers()[0].ping());
        // Measured pings stay in memory.
        QVERIFY(!f->storage.getServers()[0].ping());
    }

    void orderings()
    {
        const auto s = [](const char *user, const char *name) {
            return ServerModel::fromVlessLink(QStringLiteral("vless://%1@h.example:1#%2").arg(user, name));
        };
        await(f->storage.saveServers({withPing(s("1", "Beta"), std::nullopt), withPing(s("2", "alpha"), std::nullopt, true),
                                      withPing(s("3", "Gamma"), 80), withPing(s("4", "Delta"), std::nullopt),
                                      withPing(s("5", "Eps"), 30, true), withPing(s("6", "Zeta"), 20)}));
        auto holder = std::make_unique<ServerProvider>(f->storage, *f->auth, PingService(PingService::Options{1ms, 1}));
        await(holder->loaded());
        QTRY_VERIFY(!holder->isPinging()); // every probe fails: the stored pings stay
        QCOMPARE(regions(holder->getSortedByPing()), QStringList({"Zeta", "Eps", "Gamma", "Beta", "alpha", "Delta"}));
        QCOMPARE(regions(holder->getSortedWithFavorites()), QStringList({"Eps", "alpha", "Zeta", "Gamma", "Beta", "Delta"}));
        QCOMPARE(regions(holder->getSortedByName()), QStringList({"Beta", "Delta", "Eps", "Gamma", "Zeta", "alpha"}));
        QCOMPARE(regions(holder->servers()), QStringList({"Beta", "alpha", "Gamma", "Delta", "Eps", "Zeta"}));
        QCOMPARE(pingQuality(holder->servers()[2].ping()), PingQuality::good);
        QCOMPARE(pingQuality(199), PingQuality::fair);
        QCOMPARE(pingQuality(200), PingQuality::poor);
        QCOMPARE(pingQuality(49), PingQuality::excellent);
        QCOMPARE(pingQuality(std::nullopt), PingQuality::unknown);
    }

    void favouriteToggledTwiceIsStoredBothTimes()
    {
        await(f->storage.saveServers({ServerModel::fromVlessLink(link("a", closed, "One"))}));
        auto holder = provider();
        QSignalSpy changes(holder.get(), &ServerProvider::changed);
        holder->toggleFavorite(holder->servers()[0]);
        QVERIFY(holder->servers()[0].is_favorite());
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
        await(f->auth->refreshSubscription());
        auto holder = provider();
        holder->selectServer(holder->servers()[1]);

        await(holder->refreshServers());
        QCOMPARE(holder->selectedServer()->region(), "Two"); // still listed

        f->service.setAccount(AccountFixture::activeKey, FakeVexloraService::subscription(true, true, "ACTIVE", {one}));
        await(holder->refreshServers());
        QCOMPARE(holder->selectedServer()->region(), "One"); // gone: the first instead

        f->service.setAccount(AccountFixture::activeKey, FakeVexloraService::subscription(true, true, "ACTIVE", {}));
        await(holder->refreshServers());
        QVERIFY(!holder->selectedServer());
        QVERIFY(!holder->isLoading());
    }

    void fastestAfterMeasuringAndWhenAllFail()
    {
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
        await(failing->selectFastestServer());
        QCOMPARE(failing->selectedServer()->region(), "Down");
        QVERIFY(appLog().contains("[INFO] No ping data available, measuring..."));
        QVERIFY(appLog().contains("[WARNING] No server with ping data found"));
    }
};

QTEST_GUILESS_MAIN(TestServerProvider)
#include "tst_ServerProvider.moc"

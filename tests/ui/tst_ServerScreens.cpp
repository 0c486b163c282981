#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "providers/ServerProvider.h"
#include "support/AppFixture.h"
#include "ui/MainNavigator.h"
#include "ui/screens/ServerListScreen.h"
#include "ui/screens/ServersScreen.h"
#include "ui/widgets/ClickableFrame.h"
#include "ui/widgets/CountryFlagIcon.h"
#include "ui/widgets/IconButton.h"

using namespace std::chrono_literals;

namespace {
QList<ClickableFrame *> rows(QWidget *screen)
{
    QList<ClickableFrame *> result;
    for (ClickableFrame *row : screen->findChildren<ClickableFrame *>("serverRow"))
        if (shownUnder(row, screen))
            result << row;
    std::sort(result.begin(), result.end(), [screen](QWidget *a, QWidget *b) {
        return a->mapTo(screen, QPoint()).y() < b->mapTo(screen, QPoint()).y();
    });
    return result;
}

ClickableFrame *row(QWidget *screen, const QString &region)
{
    for (ClickableFrame *candidate : rows(screen))
        if (candidate->property("region").toString() == region)
            return candidate;
    return nullptr;
}

qreal opacity(QWidget *widget)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}
} // namespace

class TestServerScreens : public QObject
{
    Q_OBJECT

    AppEnvironment env;

    ServerListScreen *openList(AppEnvironment::Client &c)
    {
        c.app->pushPage(new ServerListScreen(*c.app));
        return qobject_cast<ServerListScreen *>(c.app->currentPage());
    }
    static ServersScreen *tab(AppEnvironment::Client &c)
    {
        return qobject_cast<ServersScreen *>(c.app->navigator()->tab(1));
    }

private slots:
    void initTestCase() { QVERIFY(env.start()); }

    void listOrdersByFavouritesLatencyAndName()
    {
        // "b" and "B" and a Cyrillic name: code-unit order puts capitals first, Latin before Cyrillic.
        auto c = env.client(true, {env.link("b"), env.link("Б"), env.link("B")});
        QTRY_VERIFY(c->app->navigator());
        QTRY_VERIFY(c->app->serverProvider().hasServers() && !c->app->serverProvider().isPinging());
        ServerListScreen *list = openList(*c);
        QCOMPARE(list->sortMode(), ServerSortMode::favorites);
        QCOMPARE(list->sortButton()->text(), "Избранные");
        list->setSortMode(ServerSortMode::name);
        QCOMPARE(list->sortButton()->text(), "По названию");
        QCOMPARE(list->rowRegions(), (QStringList{"B", "b", "Б"}));

        // A star changes only the mark and the place in the favourites order.
        list->setSortMode(ServerSortMode::favorites);
        const std::optional<ServerModel> selected = c->app->serverProvider().selectedServer();
        QTest::mouseClick(row(list, "Б")->findChild<IconButton *>("favoriteButton"), Qt::LeftButton);
        QTRY_COMPARE(row(list, "Б")->findChild<IconButton *>("favoriteButton")->toolTip(), "Удалить из избранного");
        QCOMPARE(list->rowRegions().first(), "Б");
        QCOMPARE(c->app->currentPage(), list);
        QCOMPARE(c->app->serverProvider().selectedServer()->id(), selected->id());

        // A new opening starts with favourites again.
        c->app->popPage();
        QTRY_COMPARE(c->app->currentPage(), c->app->navigator());
        QCOMPARE(openList(*c)->sortMode(), ServerSortMode::favorites);
    }

    void pickingAServerSelectsItAndCloses()
    {
        auto c = env.client(true, {env.link("A"), env.link("B")});
        QTRY_VERIFY(c->app->navigator() && c->app->serverProvider().hasServers());
        ServerListScreen *list = openList(*c);
        QTRY_VERIFY(row(list, "B"));
        QVERIFY(row(list, "A")->findChild<QLabel *>("selectedMark")); // the first server is selected at start
        QVERIFY(!row(list, "B")->findChild<QLabel *>("selectedMark"));
        QTest::mouseClick(row(list, "B"), Qt::LeftButton);
        QCOMPARE(c->app->serverProvider().selectedServer()->region(), "B");
        QTRY_COMPARE(c->app->currentPage(), c->app->navigator());
    }

    void latencyButtonFollowsAnyMeasurement()
    {
        auto c = env.client(true, {env.link("A")});
        QTRY_VERIFY(c->app->navigator() && c->app->serverProvider().hasServers());
        QTRY_VERIFY(!c->app->serverProvider().isPinging());
        ServerListScreen *list = openList(*c);
        auto *ping = list->findChild<IconButton *>("pingButton");
        QVERIFY(ping->isVisibleTo(list));
        QCOMPARE(ping->toolTip(), "Обновить пинг");
        auto measuring = c->app->serverProvider().measurePingForAllServers(); // started elsewhere
        QTRY_VERIFY(!ping->isVisibleTo(list));
        await(std::move(measuring));
        QTRY_VERIFY(ping->isVisibleTo(list));
        QTRY_VERIFY(row(list, "A")->findChild<QLabel *>("rowPing"));
        QVERIFY(row(list, "A")->findChild<QLabel *>("rowPing")->text().endsWith("ms"));
    }

    void emptyListSaysSo()
    {
        auto c = env.client(true, {});
        QTRY_VERIFY(c->app->navigator());
        QTRY_VERIFY(!c->app->serverProvider().isLoading());
        ServerListScreen *list = openList(*c);
        QTRY_VERIFY(visibleTexts(list).contains("Нет доступных серверов"));
        QCOMPARE(tab(*c)->body(), ServersScreen::Body::empty);
        QVERIFY(visibleTexts(tab(*c)).contains("Попробуйте обновить список"));
    }

    void tabShowsPlaceholdersWhileLoading()
    {
        auto c = env.client(true, {env.link("A")});
        QTRY_VERIFY(c->app->navigator());
        ServersScreen *servers = tab(*c);
        QTRY_COMPARE(servers->body(), ServersScreen::Body::list);
        c->account.service.setAccount(AccountFixture::activeKey, FakeVexloraService::subscription(true, true, "ACTIVE", {env.link("A")}));
        FakeVexloraService::Answer slow{200, {}, "application/json", 500ms, false};
        slow.body = QByteArray::fromStdString(FakeVexloraService::subscription(true, true, "ACTIVE", {env.link("A"), env.link("C")}).dump());
        c->account.service.setAnswer(AccountFixture::activeKey, slow);
        QTest::mouseClick(servers->refreshButton(), Qt::LeftButton);
        QTRY_COMPARE(servers->body(), ServersScreen::Body::loading);
        QVERIFY(!servers->refreshButton()->isEnabled());
        QTRY_COMPARE(servers->body(), ServersScreen::Body::list);
        QTRY_COMPARE(rows(servers).size(), 2);
        QVERIFY(servers->refreshButton()->isEnabled());
    }

    void tabRowKeptOverAFavouriteMarkSelectsTheServerAsListed()
    {
        auto c = env.client(true, {env.link("A"), env.link("B")});
        QTRY_VERIFY(c->app->navigator());
        ServersScreen *servers = tab(*c);
        ServerProvider &provider = c->app->serverProvider();
        QTRY_VERIFY(!provider.isLoading() && !provider.isPinging());
        QTRY_COMPARE(rows(servers).size(), 2);
        const QPointer<ClickableFrame> b = row(servers, "B");
        provider.toggleFavorite(provider.servers().at(1));
        QCoreApplication::processEvents();
        QCOMPARE(row(servers, "B"), b.data()); // the tab's rows show no favourite mark
        QTest::mouseClick(b.data(), Qt::LeftButton);
        QCOMPARE(provider.selectedServer()->region(), "B");
        QVERIFY(provider.selectedServer()->is_favorite());
    }

    void tabRowsFollowTheConnection()
    {
        auto c = env.client(true, {env.link("A"), env.link("B")});
        QTRY_VERIFY(c->app->navigator());
        ServersScreen *servers = tab(*c);
        QTRY_COMPARE(rows(servers).size(), 2);
        QCOMPARE(row(servers, "A")->property("state").toString(), "selected");
        QTest::mouseClick(row(servers, "B"), Qt::LeftButton);
        QCOMPARE(c->app->serverProvider().selectedServer()->region(), "B");
        QTRY_COMPARE(row(servers, "B")->property("state").toString(), "selected");
        QCOMPARE(c->app->navigator()->currentTab(), 0); // the tab stays as it is

        VpnProvider &vpn = c->app->vpnProvider();
        auto connecting = vpn.connect(c->app->serverProvider().selectedServer().value());
        QTRY_VERIFY(!row(servers, "A")->isClickable()); // busy: every row dimmed, none reacts
        QCOMPARE(opacity(row(servers, "A")), 0.6);
        QCOMPARE(opacity(row(servers, "B")), 0.6);
        QVERIFY(await(std::move(connecting)));
        QTRY_COMPARE(row(servers, "B")->property("state").toString(), "connected");
        QCOMPARE(opacity(row(servers, "B")), 1.0);
        QVERIFY(!row(servers, "B")->isClickable());
        QCOMPARE(opacity(row(servers, "A")), 0.6);
        // The connection speaks every second; rows that show nothing new stay as they are.
        const QPointer<ClickableFrame> before = row(servers, "A");
        QSignalSpy ticks(&vpn, &VpnProvider::changed);
        QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 2, 5000);
        QCoreApplication::processEvents();
        QVERIFY(before);
        QCOMPARE(row(servers, "A"), before.data());
        QTest::mouseClick(row(servers, "A"), Qt::LeftButton);
        QCOMPARE(c->app->serverProvider().selectedServer()->region(), "B");
        QVERIFY(await(vpn.disconnect()));
        QTRY_VERIFY(row(servers, "A")->isClickable());
        QCOMPARE(opacity(row(servers, "A")), 1.0);
    }
};

QTEST_MAIN(TestServerScreens)
#include "tst_ServerScreens.moc"

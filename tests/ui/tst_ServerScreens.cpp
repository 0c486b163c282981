/*
 * Checks the two places that list servers, the full list page opened as a route and the servers
 * tab of the navigator: order, search, stars, picking, latencies, accessibility and the link with
 * the connection. Rows are found by region through the model, clicks are aimed with the delegate's
 * own geometry, and results are read back from the session, the storage or the accessibility tree.
 * Both lists show the same session, so a choice made in one place holds for the other. Where
 * start-up activity could still change the rows, a test first waits for settled().
 */
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QAccessible>
#include <QLineEdit>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include "providers/ServerListModel.h"
#include "providers/ServerProvider.h"
#include "services/RealDelayService.h"
#include "ui/widgets/RealDelayBar.h"
#include "support/AppFixture.h"
#include "ui/MainNavigator.h"
#include "ui/screens/ServerListScreen.h"
#include "ui/services/LanguageController.h"
#include "ui/screens/ServersScreen.h"
#include "ui/widgets/IconButton.h"
#include "ui/widgets/ServerItemDelegate.h"
#include "ui/widgets/ServerListView.h"

using namespace std::chrono_literals;

namespace {
// Gives the first row with this region, or an invalid index if there is none. A row number holds
// only until the next sort or filter, so callers look the row up again after each change.
QModelIndex rowOf(ServerListView *list, const QString &region)
{
    QAbstractItemModel *model = list->model();
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, 0).data(ServerListModel::RegionRole).toString() == region)
            return model->index(row, 0);
    return {};
}

// A missing row also reads as false, because data() of an invalid index is an empty QVariant; a
// negative result does not prove that the row is there.
bool has(ServerListView *list, const QString &region, int role)
{
    return rowOf(list, region).data(role).toBool();
}

// The row as it is painted: the viewport's width (whatever rectangle the view keeps).
QRect paintedRow(ServerListView *list, const QModelIndex &index)
{
    // Only the vertical position and the height are taken from the view; left edge and width come
    // from the viewport.
    const QRect row = list->visualRect(index);
    return {0, row.y(), list->viewport()->width(), row.height()};
}

void clickRow(ServerListView *list, const QString &region)
{
    const QModelIndex index = rowOf(list, region);
    // A failed QVERIFY normally returns from this helper only: the failure is recorded, but the
    // calling test goes on.
    QVERIFY(index.isValid());
    // Has to come before the rectangle is computed, as scrolling moves the row and a row out of
    // sight cannot be clicked.
    list->scrollTo(index);
    // Sent to the viewport, because that is the widget in which an item view receives its mouse
    // events.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, ServerItemDelegate::cardRect(paintedRow(list, index)).center());
}

// A click on the centre of the star as it is painted.
void clickStar(ServerListView *list, const QString &region)
{
    // Unlike clickRow this does not scroll, so the row must already be in view.
    const QModelIndex index = rowOf(list, region);
    QVERIFY(index.isValid());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->serverDelegate()->starRect(paintedRow(list, index)).center());
}

// The rows as assistive technology lists them.
QStringList accessibleRows(ServerListView *list)
{
    QAccessibleInterface *view = QAccessible::queryAccessibleInterface(list);
    QStringList names;
    // Trouble is returned as text in the list, so the failed comparison names the cause and a null
    // interface is never used.
    if (!view || view->role() != QAccessible::List)
        return {QStringLiteral("not a list")};
    for (int i = 0; i < view->childCount(); ++i) {
        QAccessibleInterface *item = view->child(i);
        names << (item->role() == QAccessible::ListItem ? item->text(QAccessible::Name) : QStringLiteral("not an item"));
    }
    return names;
}
} // namespace

class TestServerScreens : public QObject
{
    Q_OBJECT

    AppEnvironment env;

    // Opens a new page on each call and gives null if the route led to another kind of page. A
    // page opened before has to be closed first by the caller.
    ServerListScreen *openList(AppEnvironment::Client &c)
    {
        c.app->openRoute(QStringLiteral("/servers"));
        return qobject_cast<ServerListScreen *>(c.app->currentPage());
    }
    // The servers tab has index 1. The navigator must exist already, so tests wait for it before
    // calling this.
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
        QTRY_VERIFY_WITH_TIMEOUT(c->settled(), 20000);
        ServerListScreen *list = openList(*c);
        QCOMPARE(list->sortMode(), ServerSortMode::favorites);
        QCOMPARE(list->sortButton()->text(), "Избранные");
        list->setSortMode(ServerSortMode::name);
        QCOMPARE(list->sortButton()->text(), "По названию");
        // By code unit: "B" is U+0042, "b" is U+0062 and "Б" is U+0411.
        QCOMPARE(list->rowRegions(), (QStringList{"B", "b", "Б"}));

        // A star changes only the mark and the place in the favourites order.
        list->setSortMode(ServerSortMode::favorites);
        // Remembered before the click, to show afterwards that the star did not also pick the
        // server.
        const std::optional<ServerModel> selected = c->session->servers().selectedServer();
        clickStar(list->list(), "Б");
        QTRY_VERIFY(has(list->list(), "Б", ServerListModel::FavoriteRole));
        QCOMPARE(list->rowRegions().first(), "Б");
        QCOMPARE(c->app->currentPage(), list);
        QCOMPARE(c->session->servers().selectedServer()->id(), selected->id());
        // The storage keeps the order of the links, b, Б, B, so "Б" stays at index 1 although the
        // page now lists it first.
        QTRY_VERIFY(c->account.storage.getServers()[1].is_favorite());

        // A new opening starts with favourites again.
        c->app->popPage();
        // Closing a page takes a moment; the next one is opened only when the navigator is current
        // again.
        QTRY_COMPARE(c->app->currentPage(), c->app->navigator());
        QCOMPARE(openList(*c)->sortMode(), ServerSortMode::favorites);
    }

    // The star of a freshly opened page, and after the window was widened and narrowed again,
    // is where it is painted; so is each row to assistive technology.
    void starIsWhereItIsPainted()
    {
        auto c = env.client(true, {env.link("A"), env.link("B")});
        QTRY_VERIFY(c->app->navigator());
        QTRY_VERIFY_WITH_TIMEOUT(c->settled(), 20000);
        // The first pass clicks on a freshly opened page, the second after resizing. The star is
        // set in the first and taken away in the second, hence the comparison with the opposite of
        // the earlier value.
        for (const bool resized : {false, true}) {
            ServerListScreen *list = openList(*c);
            if (resized) {
                c->window.resize(700, 700);
                // Waits until the layout has really followed the window; otherwise both resizes
                // could pass without the rows ever having been laid out wide.
                QTRY_VERIFY(list->list()->viewport()->width() > 500);
                c->window.resize(MainWindow::windowSize);
                QTRY_VERIFY(list->list()->viewport()->width() < 400);
            }
            const bool favourite = has(list->list(), "B", ServerListModel::FavoriteRole);
            clickStar(list->list(), "B");
            QVERIFY2(c->app->currentPage() == list, "the click on the star picked the server and closed the page");
            QTRY_COMPARE(has(list->list(), "B", ServerListModel::FavoriteRole), !favourite);
            // Accessible rectangles are in screen coordinates, so the viewport is mapped to the
            // screen before the two are compared.
            const QRect viewport(list->list()->viewport()->mapToGlobal(QPoint(0, 0)), list->list()->viewport()->size());
            for (int row = 0; row < list->list()->model()->rowCount(); ++row) {
                const QRect extents = list->list()->rowAccessible(row)->rect();
                QVERIFY2(viewport.contains(extents), qPrintable(QStringLiteral("row %1 reaches outside the list").arg(row)));
            }
            c->app->popPage();
            QTRY_COMPARE(c->app->currentPage(), c->app->navigator());
        }
    }

    void pickingAServerSelectsItAndCloses()
    {
        auto c = env.client(true, {env.link("A"), env.link("B")});
        QTRY_VERIFY(c->app->navigator() && c->session->servers().hasServers());
        ServerListScreen *list = openList(*c);
        QVERIFY(has(list->list(), "A", ServerListModel::SelectedRole)); // the first server is selected at start
        QVERIFY(!has(list->list(), "B", ServerListModel::SelectedRole));
        clickRow(list->list(), "B");
        // The choice is in force as soon as the click returns; only the closing of the page has to
        // be waited for.
        QCOMPARE(c->session->servers().selectedServer()->region(), "B");
        QTRY_COMPARE(c->app->currentPage(), c->app->navigator());
    }

    // Typing narrows the list; arrows move, Ctrl+D marks, Enter picks.
    void searchAndKeyboard()
    {
        auto c = env.client(true, {env.link("Amsterdam"), env.link("Berlin"), env.link("Ёшкар-Ола")});
        QTRY_VERIFY(c->app->navigator() && c->session->servers().hasServers());
        ServerListScreen *list = openList(*c);
        QCOMPARE(list->searchField()->placeholderText(), "Поиск сервера");
        list->searchField()->insert("ЕШК"); // typed through an input method: keyClicks knows ASCII only
        // The search ignores case and treats Е and Ё as the same letter: "ЕШК" finds "Ёшкар-Ола".
        QCOMPARE(list->rowRegions(), QStringList{"Ёшкар-Ола"});
        list->searchField()->clear();
        QTest::keyClicks(list->searchField(), "zzz");
        QVERIFY(list->rowRegions().isEmpty());
        QTRY_VERIFY(visibleTexts(list).contains("Ничего не найдено"));
        list->searchField()->clear();
        QCOMPARE(list->rowRegions().size(), 3);

        ServerListView *view = list->list();
        view->setFocus();
        // A known starting row: from row 0 one press of Down has to reach row 1.
        view->setCurrentIndex(view->model()->index(0, 0));
        QTest::keyClick(view, Qt::Key_Down);
        QCOMPARE(view->currentIndex().data(ServerListModel::RegionRole).toString(), list->rowRegions()[1]);
        // Kept by name, because marking it as a favourite moves the row and index 1 then belongs
        // to another server.
        const QString picked = list->rowRegions()[1];
        QTest::keyClick(view, Qt::Key_D, Qt::ControlModifier);
        // The mark is read from the provider by id, which does not depend on where the row is now.
        QTRY_VERIFY(c->session->servers().server(rowOf(view, picked).data(ServerListModel::IdRole).toString())->is_favorite());
        view->setCurrentIndex(rowOf(view, picked)); // favourites first: the row moved to the top
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(c->session->servers().selectedServer()->region(), picked);
        QTRY_COMPARE(c->app->currentPage(), c->app->navigator());
    }

    // Screen readers see a list of items named with their latency, with press and favourite actions.
    void rowsReachAssistiveTechnology()
    {
        // Fixes the language of the expected texts. It is declared before the client and so is
        // destroyed after it.
        LanguageController language(QStringLiteral("ru"));
        auto c = env.client(true, {env.link("A"), env.link("B")});
        QTRY_VERIFY(c->app->navigator() && c->session->servers().hasServers());
        QTRY_VERIFY_WITH_TIMEOUT(c->settled(), 20000);
        ServerListScreen *list = openList(*c);
        // With the order by name, A is row 0 and B is row 1 whatever their latencies are.
        list->setSortMode(ServerSortMode::name);
        const QStringList names = accessibleRows(list->list());
        QCOMPARE(names.size(), 2);
        // Anchored at both ends: the name of a measured row is the region, a comma and the figure,
        // and nothing else.
        QVERIFY2(QRegularExpression("^A, \\d+ms$").match(names[0]).hasMatch(), qPrintable(names[0]));
        QVERIFY(names[1].startsWith("B, "));
        QAccessibleInterface *b = QAccessible::queryAccessibleInterface(list->list())->child(1);
        QAccessibleActionInterface *actions = b->actionInterface();
        QVERIFY(actions);
        // The order counts too: press comes first, as the main action of the row.
        QCOMPARE(actions->actionNames(), (QStringList{QAccessibleActionInterface::pressAction(), "favorite"}));
        QCOMPARE(actions->localizedActionName("favorite"), "Добавить в избранное");
        // What a screen reader says of each action, in the interface's language (Qt's own
        // action descriptions included).
        QCOMPARE(actions->localizedActionDescription("favorite"), "Добавить в избранное");
        QCOMPARE(actions->localizedActionDescription(QAccessibleActionInterface::pressAction()), "Выбрать сервер");
        QAccessibleActionInterface *sortActions = QAccessible::queryAccessibleInterface(list->sortButton())->actionInterface();
        QCOMPARE(sortActions->localizedActionDescription(QAccessibleActionInterface::pressAction()), "Выполняет действие");
        QCOMPARE(sortActions->localizedActionName(QAccessibleActionInterface::pressAction()), "Нажать");
        language.setLanguage(QStringLiteral("en"));
        // The interfaces fetched before the switch are asked again, so their texts must follow the
        // language without a new lookup.
        QCOMPARE(actions->localizedActionDescription("favorite"), "Add to favorites");
        QCOMPARE(sortActions->localizedActionDescription(QAccessibleActionInterface::pressAction()), "Triggers the action");
        language.setLanguage(QStringLiteral("ru"));
        QVERIFY(b->text(QAccessible::Description).startsWith("127.0.0.1"));
        actions->doAction("favorite");
        // The provider keeps the order of the links, so index 1 is B.
        QTRY_VERIFY(c->session->servers().servers()[1].is_favorite());
        // The row is fetched again on each try, as the old interface need not survive the change.
        // A star does not move B in the order by name, so it is still child 1.
        QTRY_VERIFY(QAccessible::queryAccessibleInterface(list->list())->child(1)->text(QAccessible::Description).contains("в избранном"));
        QCOMPARE(QAccessible::queryAccessibleInterface(list->list())->child(1)->actionInterface()->localizedActionName("favorite"),
                 "Удалить из избранного");
        QCOMPARE(QAccessible::queryAccessibleInterface(list->list())->child(1)->actionInterface()->localizedActionDescription("favorite"),
                 "Удалить из избранного");

        // The sort control's press returns at once (no nested event loop) with its menu open,
        // and the menu's items are there to be pressed.
        QAccessibleInterface *sort = QAccessible::queryAccessibleInterface(list->sortButton());
        sort->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(list->sortMenu()->isVisible());
        // An item pressed through its accessible action sorts and closes the menu, as a click does.
        QAccessibleInterface *menu = QAccessible::queryAccessibleInterface(list->sortMenu());
        QAccessibleInterface *byName = nullptr;
        // The entry is looked up by its text, so the test does not depend on its place in the
        // menu.
        for (int item = 0; item < menu->childCount(); ++item)
            if (menu->child(item)->text(QAccessible::Name) == "По названию")
                byName = menu->child(item);
        QVERIFY(byName);
        // The page is expected to act after this call has returned, so the sort mode and the
        // closing of the menu are both waited for.
        byName->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(list->sortMode(), ServerSortMode::name);
        QTRY_VERIFY(!list->sortMenu()->isVisible());
        QCOMPARE(accessibleRows(list->list()).size(), 2);
        QAccessibleInterface *again = QAccessible::queryAccessibleInterface(list->list())->child(1);
        again->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(c->session->servers().selectedServer()->region(), "B");
        QTRY_COMPARE(c->app->currentPage(), c->app->navigator());

        // The tab's list: the same items, a press action only.
        QAccessibleInterface *tabList = QAccessible::queryAccessibleInterface(tab(*c)->list());
        QCOMPARE(tabList->childCount(), 2);
        // The tab's rows offer no favourite action, and no star is clicked there.
        QCOMPARE(tabList->child(0)->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    }

    // Measured through the core after the TCP pass: a working server shows its figure, one
    // whose tunnel fails says so (and why, to assistive technology) and goes last in the
    // order by latency; "Проверить серверы" measures again, with progress and a way to stop.
    void realDelaysShowOrderAndRunAgain()
    {
        // Has to be set before the client is made, as the client is built with this choice.
        env.withRealDelay = true;
        // The environment is shared, so the switch is put back by a guard, which also runs when a
        // failed check leaves the test early.
        const auto off = qScopeGuard([this] { env.withRealDelay = false; });
        // This link points at the port of the environment's own server, so the address answers and
        // the fault shows only when traffic is sent through the tunnel.
        const QString broken = QStringLiteral("vless://0badc0de-0000-4000-8000-000000000001@127.0.0.1:%1?security=none&type=tcp#Broken")
                                   .arg(env.server->port());
        auto c = env.client(true, {broken, env.link("A")});
        QTRY_VERIFY_WITH_TIMEOUT(c->settled(), 20000);
        // Both conditions are needed: two servers done, and the run itself over, so that no later
        // result changes the order.
        QTRY_VERIFY_WITH_TIMEOUT(c->realDelay->done() == 2 && !c->realDelay->isRunning(), 20000);
        ServerListScreen *list = openList(*c);
        list->setSortMode(ServerSortMode::ping);
        // Broken comes first among the links, so its last place here is the work of the sort and
        // not of the input order.
        QCOMPARE(list->rowRegions(), (QStringList{"A", "Broken"}));
        const QStringList names = accessibleRows(list->list());
        QVERIFY2(QRegularExpression("^A, \\d+ms$").match(names[0]).hasMatch(), qPrintable(names[0]));
        QCOMPARE(names[1], "Broken, Не работает");
        QAccessibleInterface *row = QAccessible::queryAccessibleInterface(list->list())->child(1);
        QVERIFY(!row->text(QAccessible::Description).isEmpty());
        // The tooltip tells users of the mouse what the accessible name tells a screen reader.
        QVERIFY(list->list()->model()->index(1, 0).data(Qt::ToolTipRole).toString().contains("Не работает"));
        QVERIFY(accessibleRows(tab(*c)->list()).contains("Broken, Не работает")); // the tab's rows too

        auto *bar = list->findChild<RealDelayBar *>();
        QVERIFY(bar && bar->isVisible());
        QCOMPARE(bar->button()->text(), "Проверить серверы");
        bar->button()->click();
        // One button serves for both actions; its text tells which one the next click does, so the
        // text is awaited before clicking again.
        QTRY_COMPARE(bar->button()->text(), "Остановить");
        QVERIFY(bar->progressText().startsWith("Проверено "));
        bar->button()->click(); // stops it
        QTRY_COMPARE(bar->button()->text(), "Проверить серверы");
        QVERIFY(!c->realDelay->isRunning());
    }

    void latencyButtonFollowsAnyMeasurement()
    {
        auto c = env.client(true, {env.link("A")});
        QTRY_VERIFY(c->app->navigator() && c->session->servers().hasServers());
        QTRY_VERIFY_WITH_TIMEOUT(c->settled(), 20000);
        ServerListScreen *list = openList(*c);
        auto *ping = list->findChild<IconButton *>("pingButton");
        QVERIFY(ping->isVisibleTo(list));
        QCOMPARE(ping->toolTip(), "Обновить пинг");
        // Started through the provider and not with the button, to show that the button reacts to
        // the measurement itself. The result is kept so that its end can be awaited.
        auto measuring = c->session->servers().measurePingForAllServers(); // started elsewhere
        QTRY_VERIFY(!ping->isVisibleTo(list));
        await(std::move(measuring));
        QTRY_VERIFY(ping->isVisibleTo(list));
        // A valid value means that the row has a latency; the figure itself depends on the machine
        // and is not compared.
        QVERIFY(rowOf(list->list(), "A").data(ServerListModel::LatencyRole).isValid());
    }

    void emptyListSaysSo()
    {
        auto c = env.client(true, {});
        QTRY_VERIFY(c->app->navigator());
        // Until loading is over an empty list means only that nothing has arrived, and the message
        // about no servers would be premature.
        QTRY_VERIFY(!c->session->servers().isLoading());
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
        // The first load has to be finished, otherwise the placeholders seen later could still
        // belong to it.
        QTRY_COMPARE(servers->body(), ServersScreen::Body::list);
        // Half a second leaves time to see the placeholders and the disabled button before the
        // answer arrives.
        FakeVexloraService::Answer slow{200, {}, "application/json", 500ms, false};
        // The list grows from one server to two, A and C, so the row count below proves that the
        // new answer was used.
        slow.body = QByteArray::fromStdString(FakeVexloraService::subscription(true, true, "ACTIVE", {env.link("A"), env.link("C")}).dump());
        // Set for the active key before the click, so the refresh is the request that receives it.
        c->account.service.setAnswer(AccountFixture::activeKey, slow);
        QTest::mouseClick(servers->refreshButton(), Qt::LeftButton);
        QTRY_COMPARE(servers->body(), ServersScreen::Body::loading);
        QVERIFY(!servers->refreshButton()->isEnabled());
        QTRY_COMPARE(servers->body(), ServersScreen::Body::list);
        QTRY_COMPARE(servers->list()->model()->rowCount(), 2);
        QVERIFY(servers->refreshButton()->isEnabled());
    }

    void tabRowsFollowTheConnection()
    {
        auto c = env.client(true, {env.link("A"), env.link("B")});
        QTRY_VERIFY(c->app->navigator());
        ServersScreen *servers = tab(*c);
        ServerListView *list = servers->list();
        QTRY_COMPARE(list->model()->rowCount(), 2);
        QVERIFY(has(list, "A", ServerListModel::SelectedRole));
        // The tab is brought to the front first, so that the click lands on a visible list.
        c->app->navigator()->setCurrentTab(1);
        clickRow(list, "B");
        QCOMPARE(c->session->servers().selectedServer()->region(), "B");
        QVERIFY(has(list, "B", ServerListModel::SelectedRole));
        QCOMPARE(c->app->navigator()->currentTab(), 1); // the tab stays as it is

        VpnProvider &vpn = c->session->connection();
        // Not awaited yet: the list is to be observed while the attempt is under way.
        auto connecting = vpn.connect(c->session->servers().selectedServer().value());
        QTRY_VERIFY(!list->isClickable()); // busy: rows dimmed, none reacts
        QVERIFY(list->serverDelegate()->isDimmed());
        QVERIFY(await(std::move(connecting)));
        // The mark may reach the model a little after connect() has finished, so it is waited for.
        QTRY_VERIFY(has(list, "B", ServerListModel::ConnectedRole));
        QVERIFY(!has(list, "A", ServerListModel::ConnectedRole));
        // Connected: rows react, and a word says what picking one does.
        QTRY_VERIFY(list->isClickable());
        QTRY_VERIFY(servers->findChild<QLabel *>("switchHint")->isVisibleTo(servers)); // once a refresh under way is over
        QCOMPARE(servers->findChild<QLabel *>("switchHint")->text(), "Выберите сервер, чтобы переключиться на него");
        // The connection speaks every second; the rows are not rebuilt for it.
        QSignalSpy resets(list->model(), &QAbstractItemModel::modelReset);
        QSignalSpy rowChanges(list->model(), &QAbstractItemModel::dataChanged);
        QSignalSpy ticks(&vpn, &VpnProvider::changed);
        // At least two signals have to pass; without them the zero counts below would prove
        // nothing.
        QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 2, 5000);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(rowChanges.count(), 0);
        // Picking another row moves the connection there, as home's "Сменить сервер" does.
        clickRow(list, "A");
        QCOMPARE(c->session->servers().selectedServer()->region(), "A");
        QTRY_VERIFY(!list->isClickable()); // switching
        // All three together: being connected could still mean the old connection to B, and the
        // rows react again only when the switch is over.
        QTRY_VERIFY_WITH_TIMEOUT(vpn.isConnected() && vpn.currentServer()->region() == "A" && list->isClickable(), 15000);
        QVERIFY(has(list, "A", ServerListModel::ConnectedRole));
        QVERIFY(await(vpn.disconnect()));
        QTRY_VERIFY(list->isClickable());
        // Dimming has to end together with the busy state, or the rows would look disabled while
        // they react.
        QVERIFY(!list->serverDelegate()->isDimmed());
        QVERIFY(!has(list, "A", ServerListModel::ConnectedRole));
        QVERIFY(!servers->findChild<QLabel *>("switchHint")->isVisibleTo(servers));
    }

    // A link whose transport the core the client runs does not know (XHTTP under the
    // test's v2ray) is listed as such, and never measured nor chosen.
    void linksTheCoreCannotCarrySaySo()
    {
        const QString xhttp = QStringLiteral("vless://5e6f7a8b-1c2d-4e3f-9a4b-5c6d7e8f9a0b@127.0.0.1:9?security=none&type=xhttp#X");
        auto c = env.client(true, {env.link("A"), xhttp});
        // Both conditions are awaited, so that the rows are read after the start-up measurements
        // and X had its chance to be measured by mistake.
        QTRY_VERIFY_WITH_TIMEOUT(c->app->navigator() && c->settled(), 20000);
        ServersScreen *servers = tab(*c);
        QTRY_VERIFY(accessibleRows(servers->list()).contains("X, Не поддерживается этим ядром"));
        // Built from the same link, so the provider is asked about the very server shown in the
        // row.
        const ServerModel x = ServerModel::fromVlessLink(xhttp);
        QVERIFY(!c->session->servers().isSupported(x));
        // The id passed in is that of A, and no server comes back: X is not offered as an
        // alternative.
        QCOMPARE(c->session->servers().fastestMeasured(ServerModel::fromVlessLink(env.link("A")).id()), std::nullopt);
    }
};

QTEST_MAIN(TestServerScreens)
#include "tst_ServerScreens.moc"

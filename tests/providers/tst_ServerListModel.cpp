/*
 * Checks the server list from storage up to the rows shown. init() stores seven servers and lets
 * ServerProvider load them; ServerListModel presents the provider's list as rows, and
 * ServerSortFilterModel orders and searches those. The tests read the regions back in row order,
 * or change the provider and count the signals the list model sends.
 */
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include "models/PingQuality.h"
#include "providers/ServerListModel.h"
#include "providers/ServerProvider.h"
#include "providers/ServerSortFilterModel.h"
#include "support/AccountFixture.h"

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(ServerSortMode)

namespace {
// Port 1 on loopback refuses at once: measuring changes no stored ping.
ServerModel server(const char *user, const QString &name, std::optional<int> ping, bool favourite = false,
                   const QString &flag = QString())
{
    // With a flag the name part becomes "🇳🇱 Amsterdam"; the rows below expect the region without
    // the flag.
    ServerModel s = ServerModel::fromVlessLink(QStringLiteral("vless://%1@127.0.0.1:1#%2%3")
                                                   .arg(QString::fromLatin1(user), flag.isEmpty() ? QString() : flag + ' ', name));
    s.setPing(ping);
    return s.copyWith(favourite);
}
} // namespace

// The list model over the server holder, and its orderings and search.
class TestServerListModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<AccountFixture> f;
    // Declared after the fixture, so it is destroyed first: it is built on the fixture's storage
    // and auth. cleanup() keeps the same order.
    std::unique_ptr<ServerProvider> holder;

    // Takes the base class, so it reads the list model and the sorted one alike.
    QStringList shown(const QAbstractItemModel &model) const
    {
        QStringList regions;
        for (int row = 0; row < model.rowCount(); ++row)
            regions << model.index(row, 0).data(ServerListModel::RegionRole).toString();
        return regions;
    }

private slots:
    void init()
    {
        f = std::make_unique<AccountFixture>();
        // Unmeasured servers stand between measured ones, and one of the two favourites is
        // unmeasured, so the orderings cannot pass by leaving the stored order as it is.
        await(f->storage.saveServers({server("1", "Beta", std::nullopt), server("2", "alpha", std::nullopt, true),
                                      server("3", "Gamma", 80), server("4", "Delta", std::nullopt),
                                      server("5", "Ёлки", 30, true), server("6", "Zeta", 20),
                                      server("7", "Amsterdam", 150, false, QStringLiteral("🇳🇱"))}));
        holder = std::make_unique<ServerProvider>(f->storage, *f->auth, PingService(PingService::Options{200ms, 8}));
        await(holder->loaded());
        // Waits out any measuring still going, which could otherwise disturb the signal counts in
        // followsTheHolder().
        QTRY_VERIFY(!holder->isPinging());
    }
    void cleanup()
    {
        holder.reset();
        f.reset();
    }

    void orderingsAndSearch_data()
    {
        QTest::addColumn<ServerSortMode>("order");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("rows");
        const QStringList all{"Beta", "alpha", "Gamma", "Delta", "Ёлки", "Zeta", "Amsterdam"};
        QTest::newRow("stored") << ServerSortMode::stored << "" << all;
        // The pings run 20, 30, 80, 150; Beta, alpha and Delta have none and keep their stored
        // order.
        QTest::newRow("by ping, unmeasured last in stored order")
            << ServerSortMode::ping << "" << QStringList{"Zeta", "Ёлки", "Gamma", "Amsterdam", "Beta", "alpha", "Delta"};
        // Both favourites lead, Ёлки with 30 before the unmeasured alpha; the other five follow by
        // the same rule.
        QTest::newRow("favourites first, each group by ping")
            << ServerSortMode::favorites << "" << QStringList{"Ёлки", "alpha", "Zeta", "Gamma", "Amsterdam", "Beta", "Delta"};
        // Capital Latin letters sort before small ones, and Cyrillic after both, so alpha comes
        // after Zeta.
        QTest::newRow("by name, code-unit order")
            << ServerSortMode::name << "" << QStringList{"Amsterdam", "Beta", "Delta", "Gamma", "Zeta", "alpha", "Ёлки"};
        QTest::newRow("search ignores case") << ServerSortMode::stored << "ALPHA" << QStringList{"alpha"};
        QTest::newRow("search: е finds ё") << ServerSortMode::stored << "елк" << QStringList{"Ёлки"};
        QTest::newRow("search: Ё finds ё") << ServerSortMode::ping << "ЁЛ" << QStringList{"Ёлки"};
        // The region itself does not contain this text; the match comes from the country name,
        // Netherlands.
        QTest::newRow("search by country name") << ServerSortMode::name << "netherl" << QStringList{"Amsterdam"};
        QTest::newRow("search in the middle, ordered") << ServerSortMode::name << "ta" << QStringList{"Beta", "Delta", "Zeta"};
        QTest::newRow("search without a match") << ServerSortMode::favorites << "xyz" << QStringList{};
        // No region holds two spaces, so a literal search would show nothing.
        QTest::newRow("blank search shows all") << ServerSortMode::stored << "  " << all;
    }
    void orderingsAndSearch()
    {
        QFETCH(ServerSortMode, order);
        QFETCH(QString, search);
        QFETCH(QStringList, rows);
        ServerListModel model(*holder);
        // Checks the model's signals and indexes as it is used, and reports a breach as a test
        // failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        ServerSortFilterModel ordered(order);
        ordered.setSourceModel(&model);
        ordered.setSearchText(search);
        QCOMPARE(shown(ordered), rows);
    }

    // A change of marks or latency updates the rows in place and re-sorts; a new list resets.
    void followsTheHolder()
    {
        ServerListModel model(*holder);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        ServerSortFilterModel ordered(ServerSortMode::favorites);
        ordered.setSourceModel(&model);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

        // Beta joins the favourites: Ёлки leads with 30, then Beta and alpha, both unmeasured.
        holder->toggleFavorite(holder->servers()[0]); // Beta
        QCOMPARE(resets.count(), 0);
        QCOMPARE(changes.count(), 1);
        QVERIFY(model.index(0, 0).data(ServerListModel::FavoriteRole).toBool());
        QCOMPARE(shown(ordered).mid(0, 3), QStringList({"Ёлки", "Beta", "alpha"})); // unmeasured ties keep stored order

        holder->selectServer(holder->servers()[2]); // A → Gamma
        // The count runs on from the toggle: 1 before, plus one for each of the two rows.
        QCOMPARE(changes.count(), 3); // the old selection and the new one
        QVERIFY(model.index(2, 0).data(ServerListModel::SelectedRole).toBool());
        QVERIFY(!model.index(0, 0).data(ServerListModel::SelectedRole).toBool());
        QCOMPARE(model.index(2, 0).data(ServerListModel::LatencyRole).toInt(), 80);
        // An unmeasured server gives an invalid QVariant rather than 0, which would read as a very
        // fast one.
        QCOMPARE(model.index(0, 0).data(ServerListModel::LatencyRole), QVariant());
        QCOMPARE(model.index(2, 0).data(ServerListModel::QualityRole).toInt(), int(PingQuality::good));
        QCOMPARE(model.index(6, 0).data(ServerListModel::CountryNameRole).toString(), "Netherlands");

        // The selected Gamma is not in the new list, so the selection moves to the only server
        // there is.
        holder->acceptServers({server("9", "Oslo", std::nullopt)});
        QCOMPARE(resets.count(), 1);
        QCOMPARE(shown(model), QStringList({"Oslo"}));
        QVERIFY(model.index(0, 0).data(ServerListModel::SelectedRole).toBool());
    }
};

QTEST_GUILESS_MAIN(TestServerListModel)
#include "tst_ServerListModel.moc"

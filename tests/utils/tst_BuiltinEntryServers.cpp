/*
 * Checks how a list of entry links becomes server records and how those records join a list the
 * user already has. One fixed set of links, half of it unusable, feeds the build and merge tests,
 * so the expected counts follow from that set. The last test reads the links compiled into this
 * build instead.
 */
#include <QTest>

#include "utils/BuiltinEntryServers.h"

namespace {
// Two of the four links are usable: the second has another scheme and the third lacks a port. The
// first link's name starts with a percent-encoded flag, the source of the code RU expected below.
const QStringList entryLinks{
    QStringLiteral("vless://entry-1@entry.example.net:443?security=none#%F0%9F%87%B7%F0%9F%87%BA%20Moscow"),
    QStringLiteral("ss://not-vless@x:1"),
    QStringLiteral("vless://entry-2@entry.example.net"), // no port
    QStringLiteral("vless://entry-3@second.example.net:8443#Second"),
};
} // namespace

class TestBuiltinEntryServers : public QObject
{
    Q_OBJECT

private slots:
    void buildSkipsBadLinksAndPrefixesRegion()
    {
        const QList<ServerModel> servers = BuiltinEntryServers::buildLegacyServers(entryLinks);
        QCOMPARE(servers.size(), 2);
        QCOMPARE(servers[0].region(), "[ОБХОД БС] Moscow");
        QCOMPARE(servers[0].country_code(), "RU");
        QCOMPARE(servers[1].region(), "[ОБХОД БС] Second");
        QVERIFY(!servers[0].ping() && !servers[0].is_favorite());
    }

    void mergeAppendsOnlyUnknownServers()
    {
        // With nothing to compare against, merging must give the same result as building.
        QCOMPARE(BuiltinEntryServers::mergeIntoLegacyServers({}, entryLinks), BuiltinEntryServers::buildLegacyServers(entryLinks));

        // Same user id, address and port under another id and name: not added again.
        ServerModel::Fields sameEndpoint = ServerModel::fromVlessLink(entryLinks[0]).fields();
        // Only the id is changed, so a match here has to come from the endpoint.
        sameEndpoint.id = QStringLiteral("other-id");
        const ServerModel own = ServerModel::fromVlessLink(QStringLiteral("vless://own@own.example:1#Own"));
        const QList<ServerModel> given{own, ServerModel(sameEndpoint)};
        const QList<ServerModel> merged = BuiltinEntryServers::mergeIntoLegacyServers(given, entryLinks);
        // Two given plus two built makes four, less the one already known by its endpoint.
        QCOMPARE(merged.size(), 3);
        QCOMPARE(merged[0], own);
        QCOMPARE(merged[1].id(), "other-id");
        QCOMPARE(merged[2].region(), "[ОБХОД БС] Second");
        QCOMPARE(given.size(), 2); // the caller's list is untouched

        // Same id: not added again either.
        const QList<ServerModel> withId{BuiltinEntryServers::buildLegacyServers(entryLinks)[1]};
        QCOMPARE(BuiltinEntryServers::mergeIntoLegacyServers(withId, entryLinks).size(), 2);
    }

    void buildListIsEmptyByDefault()
    {
        QCOMPARE(BuiltinEntryServers::links(), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestBuiltinEntryServers)
#include "tst_BuiltinEntryServers.moc"

/*
 * Drives a SettingsService over a real StorageService and temporary settings files, and checks
 * what reaches the stored record, what stays in memory and when the changed signal follows. init()
 * builds the chain for each test: files first, then a storage that opens them, then a service that
 * works through that storage. Tests await the service's coroutines and mostly compare with
 * storedSettings(), which bypasses the service and its memory. Failures are provoked by making the
 * files unwritable half-way through a test.
 */
#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

#include "support/AppLog.h"
#include "support/Await.h"
#include "services/SettingsService.h"
#include "services/StorageError.h"
#include "services/StorageService.h"
#include "support/TempSettings.h"
#include "utils/JsonFields.h"
#include "utils/Logger.h"

namespace {
const CustomRouteRule rule{CustomRuleType::domain, CustomRuleAction::proxy, QStringLiteral("example.com")};

// Takes the record's text from TempSettings and parses it again, so a comparison does not depend
// on the values the service holds in memory.
AppSettings storedSettings(const TempSettings &files)
{
    return AppSettings::fromJson(JsonFields::parse(files.storedValue(StorageService::keyAppSettings).toString().toUtf8()));
}

} // namespace

Q_DECLARE_METATYPE(SplitMode)

class TestSettingsService : public QObject
{
    Q_OBJECT

    QTemporaryDir logFolder;
    // Declared in order of dependence. Members are destroyed in reverse, so the service goes
    // before the storage it uses, and the storage before its files.
    std::unique_ptr<TempSettings> files;
    std::unique_ptr<StorageService> storage;
    std::unique_ptr<SettingsService> service;

private slots:
    // Runs once, before the first init(), so the variable is set before any service exists. The
    // folder lasts for the whole run, not for one test.
    void initTestCase() { qputenv("LOCALAPPDATA", logFolder.path().toUtf8()); }

    void init()
    {
        files = std::make_unique<TempSettings>();
        storage = std::make_unique<StorageService>(files->open(), CredentialStore(QStringLiteral("VexloraTest")));
        service = std::make_unique<SettingsService>(*storage);
    }

    void startsFromTheStoredRecordWithoutWriting()
    {
        // init() has already built a service, so a missing record shows that construction alone
        // stores nothing.
        QVERIFY(!files->storedValue(StorageService::keyAppSettings).isValid());
        await(storage->saveSettings(AppSettings().copyWith({.dnsServer = QStringLiteral("8.8.8.8")})));
        // The service from init() was built before the save. A new one is needed to see what is
        // picked up at construction.
        QCOMPARE(SettingsService(*storage).settings().dnsServer(), "8.8.8.8");
    }

    // All three changes are started before any is awaited. Each must build on the one before: if
    // the rule were added to an older copy of the settings, the last write would drop the DNS
    // server or auto-connect.
    void quickSuccessiveChangesCompose()
    {
        auto first = service->setAutoConnect(true);
        auto second = service->setDnsServer(QStringLiteral("9.9.9.9"));
        auto third = service->addCustomRouteRule(rule);
        await(std::move(first));
        await(std::move(second));
        await(std::move(third));
        const AppSettings stored = storedSettings(*files);
        QVERIFY(stored.autoConnect());
        QCOMPARE(stored.dnsServer(), "9.9.9.9");
        QCOMPARE(stored.customRules(), QList<CustomRouteRule>{rule});
    }

    void splitModeSetsSplitTunneling_data()
    {
        QTest::addColumn<SplitMode>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("splitTunneling");
        QTest::newRow("vpn only") << SplitMode::vpnOnly << "vpn_only" << false;
        QTest::newRow("russian direct") << SplitMode::russianDirect << "russian_direct" << true;
        QTest::newRow("custom") << SplitMode::custom << "custom" << true;
    }

    void splitModeSetsSplitTunneling()
    {
        QFETCH(SplitMode, mode);
        QFETCH(QString, text);
        QFETCH(bool, splitTunneling);
        // Moves to a different mode first, so the tested call is a real change. The "vpn only" row
        // goes through custom, so its false has to replace a true.
        await(service->setSplitMode(mode == SplitMode::vpnOnly ? SplitMode::custom : SplitMode::vpnOnly));
        await(service->setSplitMode(mode));
        QCOMPARE(storedSettings(*files).splitMode(), text);
        QCOMPARE(storedSettings(*files).splitTunneling(), splitTunneling);
    }

    void lastConnectedServerIsStored()
    {
        await(service->setLastConnectedServer(QStringLiteral("abc123")));
        QCOMPARE(storedSettings(*files).lastConnectedServerId(), "abc123");
    }

    void listenersRunInOrderAfterTheWrite()
    {
        QStringList calls;
        connect(service.get(), &SettingsService::changed, this, [&] {
            // Reads the stored record inside the slot: the new address is found there only if the
            // write ended before the signal.
            calls << "first:" + storedSettings(*files).dnsServer();
        });
        connect(service.get(), &SettingsService::changed, this, [&] { calls << "second"; });
        await(service->setDnsServer(QStringLiteral("1.0.0.1")));
        QCOMPARE(calls, QStringList({"first:1.0.0.1", "second"}));
    }

    void duplicateRuleWritesNothing()
    {
        await(service->addCustomRouteRule(rule));
        // Created after the first add, so that only the duplicate could be counted.
        QSignalSpy spy(service.get(), &SettingsService::changed);
        files->makeUnwritable(); // a write would now throw
        await(service->addCustomRouteRule(rule));
        QCOMPARE(spy.count(), 0);
    }

    void ruleChangesNotify()
    {
        QSignalSpy spy(service.get(), &SettingsService::changed);
        await(service->addCustomRouteRule(rule));
        // Differs from the first rule in its action alone, which is enough to make it a second
        // rule and not a duplicate.
        await(service->addCustomRouteRule({rule.type, CustomRuleAction::direct, rule.value}));
        QCOMPARE(service->settings().customRules().size(), 2);
        await(service->removeCustomRouteRule({CustomRuleType::cidr, CustomRuleAction::proxy, "10.0.0.0/8"}));
        QCOMPARE(spy.count(), 3); // removing an absent rule still writes and notifies
        // The type, value and action all match just one of the two rules, so the stored list
        // shrinks from 2 to 1.
        await(service->removeCustomRouteRule(rule));
        QCOMPARE(storedSettings(*files).customRules().size(), 1);
    }

    void preferencesAreLoggedToTheAppLog()
    {
        await(service->setAutoConnect(true));
        await(service->setShowStatistics(false));
        await(service->setDnsServer(QStringLiteral("8.8.8.8")));
        await(service->setAutoConnect(false));
        const QString log = appLog();
        QVERIFY(log.contains("[INFO] Auto-connect enabled\n"));
        QVERIFY(log.contains("[INFO] Show statistics disabled\n"));
        QVERIFY(log.contains("[INFO] DNS server changed to: 8.8.8.8\n"));
        QVERIFY(log.contains("[INFO] Auto-connect disabled\n"));
    }

    void failedWriteKeepsNewValueAndDoesNotNotify()
    {
        await(service->setDnsServer(QStringLiteral("1.1.1.1")));
        QSignalSpy spy(service.get(), &SettingsService::changed);
        files->makeUnwritable();
        QVERIFY_THROWS_EXCEPTION(StorageError, await(service->setDnsServer(QStringLiteral("4.4.4.4"))));
        QCOMPARE(service->settings().dnsServer(), "4.4.4.4");
        QCOMPARE(spy.count(), 0);
        QVERIFY(!appLog().contains("DNS server changed to: 4.4.4.4"));
    }

    void disposedHolderNotifiesNobody()
    {
        QSignalSpy spy(service.get(), &SettingsService::changed);
        // Disposing silences the signal only: a later change is still written.
        service->dispose();
        await(service->setAutoConnect(true));
        QCOMPARE(spy.count(), 0);
        QVERIFY(storedSettings(*files).autoConnect());
    }
};

QTEST_GUILESS_MAIN(TestSettingsService)
#include "tst_SettingsService.moc"

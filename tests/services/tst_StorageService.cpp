/*
 * Checks storage of the server list, the user record, the settings and the access key by saving
 * through a StorageService and then reading back, both through the service and straight from disk.
 * A fresh temporary settings folder and a service over it are set up before each test, while the
 * credential store lies outside that folder and has to be emptied by name. Several tests open a
 * second service over the same files, so that what it returns comes from storage and not from the
 * first one's memory. Others damage or block the files first, to pin down what reads as missing,
 * what throws and what stays in place.
 */
#include <QtGlobal>
#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QLocale>
#include <QProcess>
#include <QTest>

#include "support/Await.h"
#include "services/StorageError.h"
#include "services/StorageService.h"
#include "support/TempSettings.h"
#include "utils/JsonFields.h"

namespace {
// What a store without settings reads as here: the defaults, in this desktop's language.
AppSettings freshInstall()
{
    // The languages matter: settings are compared as whole JSON, so a default built for another
    // language would differ from what an empty store returns here.
    return AppSettings::freshInstall(QLocale::system().uiLanguages());
}

// Shared by the stores opened in these tests, which is why a second StorageService finds the key
// the first one saved.
const QString testService = QStringLiteral("VexloraTest");
// Names of the test's own: the Windows credential store names an entry by its key alone,
// and a signed-in client's key on the same account must survive the tests.
const StorageService::AccessKeyNames testNames{QStringLiteral("VexloraTest/short_uuid"),
                                               QStringLiteral("VexloraTest_short_uuid")};

ServerModel server(const char *link) { return ServerModel::fromVlessLink(QString::fromLatin1(link)); }

UserModel user()
{
    return UserModel::fromJson(JsonFields::parse("{\"username\":\"ivan\",\"isActive\":true,\"expiresAt\":\"2030-01-01T00:00:00Z\"}"));
}
} // namespace

// Qt Test calls init() and cleanup() around each test function, and for a data-driven one around
// each row, so no row sees the files of the row before.
class TestStorageService : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempSettings> files;
    // Declared after files, so it is destroyed first and never outlives the folder its settings
    // are in.
    std::unique_ptr<StorageService> storage;

private slots:
    void init()
    {
        files = std::make_unique<TempSettings>();
        storage = std::make_unique<StorageService>(files->open(), CredentialStore(testService), testNames);
    }

    void cleanup()
    {
        // The credential store survives the temporary folder. A key left here would make the next
        // test's empty store return one, so it goes while the service still exists.
        await(storage->deleteShortUuid());
        storage.reset();
        files.reset();
    }

    void emptyStoreGivesEmptyValues()
    {
        QVERIFY(storage->getServers().isEmpty());
        QVERIFY(!storage->getUserData());
        QVERIFY(storage->getSettings().toJson() == freshInstall().toJson());
        QCOMPARE(storage->getLoginAttempts(), 0);
        QVERIFY(!await(storage->getShortUuid()));
        // A list that was never stored comes back as no value, which a caller can tell from a
        // stored empty list.
        QVERIFY(!await(storage->getStringList(StorageService::keySplitTunnelingApps)));
    }

    void unreadableTextReadsAsMissing_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("servers not JSON") << StorageService::keyServers << "[{\"id\":";
        QTest::newRow("servers not a list") << StorageService::keyServers << "{}";
        // The first entry is complete and only the second lacks its port, yet the list is expected
        // to read as empty: one bad entry rejects the whole list, not just itself.
        QTest::newRow("one server without port")
            << StorageService::keyServers
            << "[{\"id\":\"a\",\"address\":\"a\",\"port\":1,\"region\":\"A\"},{\"id\":\"b\",\"address\":\"b\",\"region\":\"B\"}]";
        QTest::newRow("user with numeric bytes") << StorageService::keyUserData << "{\"trafficUsedBytes\":5}";
        QTest::newRow("settings not JSON") << StorageService::keyAppSettings << "{split_mode: custom";
        QTest::newRow("settings with a wrong type") << StorageService::keyAppSettings << "{\"auto_connect\":\"yes\"}";
    }

    void unreadableTextReadsAsMissing()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        // The server list has a file of its own, while the other records are values in the
        // key-value store, so the bad text has to be planted in different places.
        if (key == StorageService::keyServers)
            files->writeServers(text.toUtf8());
        else
            storage->keyValueStore().setValue(key, text);
        // All three getters run for every row. The two records that were not planted are simply
        // absent, so the same empty results hold whichever key was damaged.
        QVERIFY(storage->getServers().isEmpty());
        QVERIFY(!storage->getUserData());
        QVERIFY(storage->getSettings().toJson() == freshInstall().toJson());
        // Left as it was.
        if (key == StorageService::keyServers)
            QCOMPARE(files->storedServers(), text.toUtf8());
        else
            QCOMPARE(storage->keyValueStore().value(key).toString(), text);
    }

    void recordsAreStoredAsCompactJson()
    {
        // Saving an empty list writes "[]" and does not remove the file, so a list emptied on
        // purpose differs on disk from one that was never saved.
        await(storage->saveServers({}));
        QCOMPARE(files->storedServers(), "[]");
        QVERIFY(!files->storedValue(StorageService::keyServers).isValid());

        ServerModel favourite = server("vless://u1@one.example:443#One").copyWith(true);
        favourite.setPing(25);
        const QList<ServerModel> servers{favourite, server("vless://u2@two.example:443#Two")};
        await(storage->saveServers(servers));
        await(storage->saveUserData(user()));
        const AppSettings settings = AppSettings().copyWith({.autoConnect = true, .splitMode = QStringLiteral("custom")});
        await(storage->saveSettings(settings));

        // A missing file gives no value. Turning that into empty text makes the startsWith check
        // below fail normally.
        const QString storedServers = QString::fromUtf8(files->storedServers().value_or(QByteArray()));
        QVERIFY(storedServers.startsWith("[{\"id\":"));
        QVERIFY(!storedServers.contains(u'\n'));
        QCOMPARE(storage->getServers(), servers);
        // Ping and favourite are checked by themselves, so the test doesn't depend on whether
        // comparing two ServerModels covers them.
        QCOMPARE(storage->getServers()[0].ping(), 25);
        QVERIFY(storage->getServers()[0].is_favorite());
        QCOMPARE(storage->getUserData(), user());
        QVERIFY(storage->getSettings().toJson() == settings.toJson());
    }

    void accessKeyLivesInTheCredentialStoreOnly()
    {
        const QString key = QStringLiteral("access-key-7f3a9c");
        await(storage->saveShortUuid(key));
        QCOMPARE(await(storage->getShortUuid()), key);
        await(storage->saveShortUuid(QStringLiteral("second-key")));
        QCOMPARE(await(storage->getShortUuid()), "second-key");

        // A second store over the same credential service sees it.
        StorageService other(files->open(), CredentialStore(testService), testNames);
        QCOMPARE(await(other.getShortUuid()), "second-key");

        QFile settingsFile(files->path());
        // Only the credential store was written in this test, so there may be no settings file at
        // all, and then there is nothing to search.
        if (settingsFile.open(QIODevice::ReadOnly))
            QVERIFY(!settingsFile.readAll().contains("second-key"));
        await(storage->deleteShortUuid());
        QVERIFY(!await(storage->getShortUuid()));
        await(storage->deleteShortUuid()); // nothing to delete is fine
    }

    // A key stored under the name an earlier version used moves to the product's own name
    // when first read, if the account that version stored names it; signing out removes both.
    void accessKeyUnderItsFormerNameMovesOnce()
    {
        // A direct handle on the same credential service, to plant and inspect entries by exact
        // name without the service's own lookup and move.
        const CredentialStore credentials(testService);
        const StorageService::AccessKeyNames names = testNames;
        // Another program's credential under the bare name: not taken, not touched.
        await(credentials.write(names.former, QStringLiteral("someone-elses")));
        {
            StorageService stranger(files->open(), credentials, names);
            // The account names "old-key-41c2" but the former name holds "someone-elses". The two
            // differ, so the read finds no key and moves nothing.
            await(stranger.saveUserData(user().withShortUuid(QStringLiteral("old-key-41c2"))));
            QVERIFY(!await(stranger.getShortUuid()));
            QCOMPARE(await(credentials.read(names.former)), "someone-elses");
            QVERIFY(!await(credentials.read(names.current)));
        }
        // Now the former name holds the very key the saved account names, which is the condition
        // for moving it.
        await(credentials.write(names.former, QStringLiteral("old-key-41c2")));
        StorageService moved(files->open(), credentials, names);
        QCOMPARE(await(moved.getShortUuid()), "old-key-41c2");
        QCOMPARE(await(credentials.read(names.current)), "old-key-41c2");
        QVERIFY(!await(credentials.read(names.former)));
        // The former entry is gone by now, so this second read can only be answered from the
        // current name.
        QCOMPARE(await(moved.getShortUuid()), "old-key-41c2");

        // Both names held (a move that failed half-way): the product's name wins, and
        // signing out leaves neither.
        await(credentials.write(names.former, QStringLiteral("stale-key")));
        // The former name holds "stale-key" and the current one "old-key-41c2"; the current one is
        // returned without the leftover replacing it.
        QCOMPARE(await(moved.getShortUuid()), "old-key-41c2");
        await(moved.deleteShortUuid());
        QVERIFY(!await(credentials.read(names.current)));
        QVERIFY(!await(credentials.read(names.former)));
    }

    // A wait that delivers deferred deletions on their own (as QTest's waits and nested
    // loops do) must not lose the answer of the credential store.
    void readsFinishUnderWaitsThatDeliverDeletionsFirst()
    {
        await(storage->saveShortUuid(QStringLiteral("key-under-waits")));
        for (int i = 0; i < 40; ++i) {
            std::optional<QString> read;
            // Kept apart from the result, because an empty optional is also a valid answer and
            // would not show whether the read has finished.
            bool done = false;
            // The captures live in the lambda object, not in the coroutine. It therefore needs a
            // name and must stay alive until the coroutine has finished; calling a temporary
            // lambda would leave the references dangling after the first suspension.
            auto reader = [&]() -> QCoro::Task<> {
                read = co_await storage->getShortUuid();
                done = true;
            };
            // A QCoro task starts running when called and goes on to its first suspension, so the
            // loop below only has to deliver events.
            auto running = reader();
            QDeadlineTimer deadline(10000);
            while (!done && !deadline.hasExpired()) {
                QCoreApplication::processEvents();
                // processEvents() does not handle deferred deletions when called in a bare loop
                // like this one. Sending them explicitly, for all objects, makes them arrive
                // between two rounds of ordinary events.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            QVERIFY(done);
            QCOMPARE(read, QStringLiteral("key-under-waits"));
        }
    }

    void clearAllKeepsSettingsAndDeviceId()
    {
        QSettings &store = storage->keyValueStore();
        await(storage->saveShortUuid(QStringLiteral("access-key")));
        await(storage->saveServers({server("vless://u1@one.example:443#One")}));
        await(storage->saveUserData(user()));
        await(storage->saveSettings(AppSettings().copyWith({.autoConnect = true})));
        // These values are put into the store directly, then synced, so they are on disk before
        // clearAll() runs.
        store.setValue(StorageService::keyLoginAttempts, 3);
        store.setValue(StorageService::keyLockoutTime, QStringLiteral("2025-01-01"));
        store.setValue(StorageService::keySplitTunnelingApps, QStringList{"a.exe", "b.exe"});
        store.setValue(StorageService::keyDeviceHwid, QStringLiteral("0123456789abcdef"));
        store.sync();
        // Seen as 3 first, so that the 0 after clearing is a real change and not merely the
        // default.
        QCOMPARE(storage->getLoginAttempts(), 3);

        await(storage->clearAll());

        QVERIFY(!await(storage->getShortUuid()));
        for (const QString &key : {StorageService::keyUserData, StorageService::keyServers, StorageService::keyLoginAttempts,
                                   StorageService::keyLockoutTime})
            QVERIFY2(!files->storedValue(key).isValid(), qPrintable(key));
        // The file itself is gone, unlike after saving an empty list, which leaves "[]".
        QVERIFY(!files->storedServers());
        QCOMPARE(storage->getLoginAttempts(), 0);
        QVERIFY(storage->getSettings().autoConnect());
        QCOMPARE(files->storedValue(StorageService::keyDeviceHwid).toString(), "0123456789abcdef");
        QCOMPARE(await(storage->getStringList(StorageService::keySplitTunnelingApps)),
                 QStringList({"a.exe", "b.exe"}));
    }

    void stringListsReadBackFromDisk()
    {
        // One element is the special case: the INI format writes such a list as a plain string, so
        // it comes back from disk as a string and still has to read as a list of one.
        storage->keyValueStore().setValue(StorageService::keySplitTunnelingApps, QStringList{"only.exe"});
        storage->keyValueStore().sync();
        StorageService reopened(files->open(), CredentialStore(testService), testNames);
        QCOMPARE(await(reopened.getStringList(StorageService::keySplitTunnelingApps)), QStringList{"only.exe"});
    }

    void failedWriteIsRaisedAndKeptInMemory()
    {
        // A save that works first, so the failures below come from the blocked files and not from
        // a store that never worked.
        await(storage->saveSettings(AppSettings()));
        files->makeUnwritable();
        const AppSettings changed = AppSettings().copyWith({.dnsServer = QStringLiteral("9.9.9.9")});
        QVERIFY_THROWS_EXCEPTION(StorageError, await(storage->saveSettings(changed)));
        QCOMPARE(storage->getSettings().dnsServer(), "9.9.9.9"); // the in-memory copy already changed
        QVERIFY_THROWS_EXCEPTION(StorageError, await(storage->saveServers({})));
        QVERIFY_THROWS_EXCEPTION(StorageError, await(storage->clearLockout()));
    }

    void storeThatFailedOnceWritesAgain()
    {
        // Here the very first write fails, with nothing saved before it. The later saves must not
        // be held back by that failure or by the value still waiting in memory.
        files->makeUnwritable();
        const AppSettings changed = AppSettings().copyWith({.dnsServer = QStringLiteral("9.9.9.9")});
        QVERIFY_THROWS_EXCEPTION(StorageError, await(storage->saveSettings(changed)));
        files->makeWritable();
        await(storage->saveUserData(user()));
        // Read from the file and parsed again, since the service's own getter could answer from
        // memory.
        QCOMPARE(UserModel::fromJson(JsonFields::parse(files->storedValue(StorageService::keyUserData).toString().toUtf8())),
                 user());
        await(storage->saveServers({}));
        await(storage->clearLockout());
        QCOMPARE(files->storedServers(), "[]");
    }

    void malformedFileDoesNotBlockWrites()
    {
        // The old service is closed before the file is replaced, because a QSettings still open
        // could write its own content over the broken text.
        storage.reset();
        // Nothing has been saved yet, so the folder may not exist, and QFile does not create
        // folders.
        QDir().mkpath(QFileInfo(files->path()).path());
        QFile broken(files->path());
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // An unclosed section header, a quote closed only after a line break that ends the entry,
        // bytes that are not valid UTF-8 and a line without a key.
        broken.write("[General\nservers=\"[\n\xff\xfe]]]\n=\n[[[\n");
        broken.close();
        storage = std::make_unique<StorageService>(files->open(), CredentialStore(testService), testNames);
        QVERIFY(storage->getServers().isEmpty());
        await(storage->saveServers({server("vless://u1@one.example:443#One")}));
        await(storage->saveSettings(AppSettings()));
        // A new service reads the list back, which shows that the save reached disk in spite of
        // the broken file.
        QCOMPARE(StorageService(files->open(), CredentialStore(testService), testNames).getServers().size(), 1);
    }

    // Earlier versions kept the list in the settings file: it moves to its own file once,
    // and stays readable where it was while the file cannot be written.
    void serversKeptInTheSettingsMoveToTheirFile()
    {
        // Closed first, so that the list written below is found by a service that starts with it
        // already in the settings.
        storage.reset();
        const QByteArray old = JsonFields::toCompactText(Json::array({server("vless://u1@one.example:443#One").toJson()}));
        // The temporary QSettings writes its changes out when it is destroyed at the end of this
        // statement, so the entry is on disk for the services that follow.
        QSettings(files->path(), QSettings::IniFormat).setValue(StorageService::keyServers, QString::fromUtf8(old));

        const QString blocked = files->serversPath();
        QVERIFY(QDir().mkpath(blocked)); // a folder where the file should go
        QCOMPARE(StorageService(files->open(), CredentialStore(testService), testNames).getServers().size(), 1);
        // The list could not be written to its file, so the settings entry must stay: it is the
        // only copy.
        QVERIFY(files->storedValue(StorageService::keyServers).isValid());
        QVERIFY(QDir(blocked).removeRecursively());

        storage = std::make_unique<StorageService>(files->open(), CredentialStore(testService), testNames);
        QCOMPARE(storage->getServers().size(), 1);
        // The text in the new file equals the old entry byte for byte, and the entry is removed
        // only in this case, where the file could be written.
        QCOMPARE(files->storedServers(), old);
        QVERIFY(!files->storedValue(StorageService::keyServers).isValid());
        QCOMPARE(StorageService(files->open(), CredentialStore(testService), testNames).getServers(), storage->getServers());
    }

    void userRecordNeverHoldsTheAccessKey()
    {
        const QString key = QStringLiteral("key-equal-to-short-uuid");
        const UserModel withKey = user().withShortUuid(key);
        // The key is stored before the record, so that saving the record has a key to compare its
        // shortUuid with.
        await(storage->saveShortUuid(key));
        await(storage->saveUserData(withKey));
        QVERIFY(!files->storedValue(StorageService::keyUserData).toString().contains(key));
        // The text on disk lacks the key, yet the record reads back whole: the shortUuid is filled
        // in again on reading.
        QCOMPARE(storage->getUserData(), withKey);

        // A shortUuid that is not the key is the service's own and stays.
        const UserModel other = user().withShortUuid(QStringLiteral("a1b2c3"));
        await(storage->saveUserData(other));
        QVERIFY(files->storedValue(StorageService::keyUserData).toString().contains("a1b2c3"));
        QCOMPARE(storage->getUserData(), other);

        // A record stored with the key by an earlier version still reads, and loses it.
        QSettings(files->path(), QSettings::IniFormat)
            .setValue(StorageService::keyUserData, QString::fromUtf8(JsonFields::toCompactText(withKey.toJson())));
        StorageService reopened(files->open(), CredentialStore(testService), testNames);
        QCOMPARE(await(reopened.getShortUuid()), key);
        QCOMPARE(reopened.getUserData(), withKey);
        // Nothing was saved through the reopened service; reading alone has rewritten the record
        // without the key.
        QVERIFY(!files->storedValue(StorageService::keyUserData).toString().contains(key));
    }

    void productStoreLivesUnderTheUserConfigFolderForTheUserAlone()
    {
#ifdef Q_OS_WIN
        QSKIP("the registry: the user's own key");
#else
        // With a umask of 0 nothing is masked out, so tight permissions can only come from the
        // store itself. The umask belongs to the whole process and is put back right after the
        // files are created.
        const mode_t previous = ::umask(0);
        auto store = StorageService::openKeyValueStore();
        store->setValue(StorageService::keyServers, QStringLiteral("[]"));
        store->sync();
        ::umask(previous);
        const QString path = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Vexlora/Vexlora.conf";
        QCOMPARE(store->fileName(), path);
        // Qt's permission flags use one hex digit per class, with group and others in the last
        // two. Mode 0600 reads as 0x6600 and gives 0 here; 0644 reads as 0x6644 and would give
        // 0x44.
        QCOMPARE(int(QFileInfo(path).permissions() & 0x0077), 0);
        QCOMPARE(int(QFileInfo(QFileInfo(path).path()).permissions() & 0x0077), 0);
        StorageService storage(std::move(store), CredentialStore(testService), testNames);
        await(storage.saveSettings(AppSettings()));
        // Checked again after a save under the ordinary umask, since rewriting the file must not
        // loosen its permissions.
        QCOMPARE(int(QFileInfo(path).permissions() & 0x0077), 0);
        QCOMPARE(storage.serversFile(), QFileInfo(path).dir().filePath("servers.json"));
        QCOMPARE(int(QFileInfo(storage.serversFile()).permissions() & 0x0077), 0);
#endif
    }

    void secondProcessReadsWhatTheFirstStored()
    {
#ifdef Q_OS_WIN
        QSKIP("the probe finds the store through XDG_CONFIG_HOME");
#else
        QTemporaryDir config;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Set for the probe processes only, which keeps their settings out of the user's real
        // configuration folder.
        env.insert("XDG_CONFIG_HOME", config.path());
        const auto runProbe = [&](const QString &mode) {
            QProcess probe;
            probe.setProcessEnvironment(env);
            probe.start(QStringLiteral(VEXLORA_STORAGE_PROBE), {mode});
            // On failure the Qt Test macros return without a value, which this lambda, returning
            // the output, cannot do. Each one sits in a small lambda of its own, so a failure is
            // recorded but the outer lambda still continues.
            [&] { QVERIFY(probe.waitForFinished(30000)); }();
            [&] { QCOMPARE(probe.exitCode(), 0); }();
            return probe.readAllStandardOutput().trimmed();
        };
        const QByteArray written = runProbe("write");
        const QByteArray read = runProbe("read");
        // Without this, two probes that both printed nothing would compare as equal.
        QVERIFY(!written.isEmpty());
        QCOMPARE(read, written);
        runProbe("clear");
#endif
    }
};

// Runs the tests under a QCoreApplication: the awaited calls need an event loop, but no display.
QTEST_GUILESS_MAIN(TestStorageService)
#include "tst_StorageService.moc"

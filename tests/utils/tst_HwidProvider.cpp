/*
 * Checks the device identifier: created on the first init(), saved in the settings store and read
 * back on later runs. Each test has its own temporary settings files, and opening them again
 * stands in for the next start of the program. The last two tests switch write access to see how
 * storage errors affect init().
 */
#include <QCoroTask>
#include <QRegularExpression>
#include <QTest>

#include "support/Await.h"
#include "services/StorageError.h"
#include "services/StorageService.h"
#include "support/TempSettings.h"
#include "utils/HwidProvider.h"

class TestHwidProvider : public QObject
{
    Q_OBJECT

private slots:
    void madeOnceAndReused()
    {
        TempSettings files;
        const auto store = files.open();
        HwidProvider provider(*store);
        // There is no identifier until init() has completed.
        QVERIFY(!provider.hwid());
        await(provider.init());
        const QString hwid = provider.hwid().value();
        QVERIFY2(QRegularExpression("^[0-9a-f]{16}$").match(hwid).hasMatch(), qPrintable(hwid));
        QCOMPARE(files.storedValue(StorageService::keyDeviceHwid).toString(), hwid);

        // A second init() on the same provider must keep the value and not generate another.
        await(provider.init());
        QCOMPARE(provider.hwid(), hwid);
        const auto nextStore = files.open();
        HwidProvider nextRun(*nextStore);
        await(nextRun.init());
        QCOMPARE(nextRun.hwid(), hwid);
    }

    void storedValueIsUsedUnchanged()
    {
        TempSettings files;
        // The value does not have the generated form, which shows that a stored identifier is
        // taken without a format check or replacement.
        files.open()->setValue(StorageService::keyDeviceHwid, QStringLiteral("not-hex"));
        const auto store = files.open();
        HwidProvider provider(*store);
        await(provider.init());
        QCOMPARE(provider.hwid(), "not-hex");
    }

    void differsBetweenInstallations()
    {
        QVERIFY(HwidProvider::generate() != HwidProvider::generate());
    }

    void storeWithAnEarlierErrorStillTakesTheIdentifier()
    {
        TempSettings files;
        const auto store = files.open();
        files.makeUnwritable();
        store->setValue(QStringLiteral("other"), 1);
        store->sync();
        // QSettings keeps the first error it met, so the status stays AccessError after the files
        // become writable. init() must therefore not take an old error for a failure of its own
        // write.
        QCOMPARE(store->status(), QSettings::AccessError);
        files.makeWritable();
        HwidProvider provider(*store);
        await(provider.init());
        QCOMPARE(files.storedValue(StorageService::keyDeviceHwid).toString(), provider.hwid().value());
    }

    void failedStoreReachesTheCaller()
    {
        TempSettings files;
        files.makeUnwritable();
        const auto store = files.open();
        HwidProvider provider(*store);
        QVERIFY_THROWS_EXCEPTION(StorageError, await(provider.init()));
        // After a failed save the provider must not offer an identifier that the next run could
        // not find again.
        QVERIFY(!provider.hwid());
    }
};

QTEST_GUILESS_MAIN(TestHwidProvider)
#include "tst_HwidProvider.moc"

/*
 * Checks that an access key is refused when the credential store cannot be reached, and that no
 * file holds it afterwards.
 */
#include <QCoroTask>
#include <QDirIterator>
#include <QTest>

#include "support/Await.h"
#include "services/StorageError.h"
#include "services/StorageService.h"
#include "support/TempSettings.h"

// Runs without any session bus: the secure credential store cannot be reached.
class TestStorageNoKeyring : public QObject
{
    Q_OBJECT

private slots:
    void keyIsNeverKeptElsewhere()
    {
        QTemporaryDir home;
        // Set before the storage exists, so that anything written to the user's data folder lands
        // where the search below looks.
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        TempSettings files;
        StorageService storage(files.open(), CredentialStore(QStringLiteral("VexloraTest")));
        // Ordinary settings need no credential store and must still be saved.
        await(storage.saveSettings(AppSettings()));

        const QString key = QStringLiteral("unreachable-access-key-51d2");
        QVERIFY_THROWS_EXCEPTION(StorageError, await(storage.saveShortUuid(key)));
        QVERIFY(!await(storage.getShortUuid()));
        QVERIFY_THROWS_EXCEPTION(StorageError, await(storage.clearAll()));

        // Searches both folders in full, hidden files and subfolders included, for the raw key
        // text.
        for (const QString &folder : {files.folder(), home.path()}) {
            QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile file(it.next());
                QVERIFY(file.open(QIODevice::ReadOnly));
                QVERIFY2(!file.readAll().contains(key.toUtf8()), qPrintable(file.fileName()));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestStorageNoKeyring)
#include "tst_StorageNoKeyring.moc"

/*
 * Checks how a file is revealed in its folder: the Windows class through the command it hands to a
 * fake runner, the Linux class through a real session bus on which the test itself plays the file
 * manager. Once that service is gone, the same Linux object has to fall back to a command.
 */
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTest>

#include "platform/linux/LinuxFileManager.h"
#include "platform/windows/WindowsFileManager.h"
#include "support/Await.h"
#include "support/FakeCommandRunner.h"

// A file manager on the session bus, as Nautilus, Dolphin and Nemo offer it.
class FakeFileManager1 : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // Grows with each call and is never cleared, so a second request for the same file would show
    // up in the compare.
    QStringList shown;

public slots:
    // QtDBus exports the slot under its C++ name and derives the D-Bus signature from the
    // parameters, so renaming it or changing their types breaks the call.
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        Q_UNUSED(startupId);
        shown += uris;
    }
};

class TestFileManager : public QObject
{
    Q_OBJECT

private slots:
    void windowsSelectsTheFileInExplorer()
    {
        FakeCommandRunner runner;
        WindowsFileManager files(runner);
        await(files.revealFile("C:/Users/Ivan Petrov/AppData/Local/Vexlora/logs/app.log"));
        QCOMPARE(runner.commands.size(), 1);
        QCOMPARE(runner.commands.first(),
                 (QStringList{WindowsFileManager::explorerPath(), "/select,", QDir::toNativeSeparators("C:/Users/Ivan Petrov/AppData/Local/Vexlora/logs/app.log")}));
    }

    void linuxAsksTheFileManagerOnTheSessionBus()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            QSKIP("no session bus");
        FakeFileManager1 fake;
        QVERIFY(bus.registerObject("/org/freedesktop/FileManager1", &fake, QDBusConnection::ExportAllSlots));
        // Needs a bus where nobody else owns this name. The object is registered first, so whoever
        // finds the name finds the object too.
        QVERIFY(bus.registerService("org.freedesktop.FileManager1"));
        FakeCommandRunner runner;
        LinuxFileManager files(runner);
        await(files.revealFile("/home/ivan/.local/share/Vexlora/logs/app 1.log"));
        // The path travels as a file URI, so the space in "app 1.log" arrives as %20.
        QCOMPARE(fake.shown, QStringList{"file:///home/ivan/.local/share/Vexlora/logs/app%201.log"});
        QVERIFY(runner.commands.isEmpty());
        bus.unregisterService("org.freedesktop.FileManager1");
        bus.unregisterObject("/org/freedesktop/FileManager1");

        // Without a file manager on the bus the folder is opened instead.
        await(files.revealFile("/home/ivan/.local/share/Vexlora/logs/app.log"));
        // The fallback gets the parent folder as a plain path, not a URI. The list was empty until
        // now, so this is the only command run.
        QCOMPARE(runner.commands, (QList<QStringList>{{"xdg-open", "/home/ivan/.local/share/Vexlora/logs"}}));
    }
};

QTEST_MAIN(TestFileManager)
#include "tst_FileManager.moc"

/*
 * Switches start at login on and off against files in one temporary folder, checking both what the
 * classes report and what is stored. initTestCase points XDG_CONFIG_HOME there before a slot
 * builds a LinuxAutoStart with an empty path. The slots use different names in that folder, so
 * none depends on what another left behind.
 */
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "platform/linux/LinuxAutoStart.h"
#include "platform/windows/WindowsAutoStart.h"

// Start at login, for real: the XDG autostart entry in a temporary config folder, and the
// Windows Run value through an INI file standing in for the registry key.
class TestAutoStart : public QObject
{
    Q_OBJECT

    QTemporaryDir config;

    static QString read(const QString &path)
    {
        // A file that can't be opened reads as an empty string, so the caller's check of the
        // content fails instead.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private slots:
    void initTestCase() { qputenv("XDG_CONFIG_HOME", config.path().toUtf8()); }

    void linuxEntryIsWrittenAndRemoved()
    {
        LinuxAutoStart autoStart({}, QStringLiteral("/usr/lib/vexlora/vexlora"));
        const QString entry = config.filePath("autostart/vexlora.desktop");
        QVERIFY(!autoStart.isEnabled());

        QVERIFY(autoStart.setEnabled(true));
        QVERIFY(autoStart.isEnabled());
        const QString text = read(entry);
        // The line break on each side pins the whole Exec line: a TryExec key or a further
        // argument would not match.
        QVERIFY2(text.startsWith("[Desktop Entry]\n") && text.contains("\nExec=/usr/lib/vexlora/vexlora --minimized\n"),
                 qPrintable(text));

        // The user turned it off in the desktop's own settings.
        QFile file(entry);
        // Append keeps the written entry, and closing flushes the new line before isEnabled()
        // looks. The file still exists, so its presence alone must not count as enabled.
        QVERIFY(file.open(QIODevice::Append));
        file.write("Hidden=true\n");
        file.close();
        QVERIFY(!autoStart.isEnabled());

        QVERIFY(autoStart.setEnabled(false));
        QVERIFY(!QFile::exists(entry));
        QVERIFY(!autoStart.isEnabled());
        QVERIFY(autoStart.setEnabled(false)); // nothing to remove is no failure
    }

    void execValueIsQuotedWhenItMustBe_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/opt/vexlora/vexlora" << "/opt/vexlora/vexlora";
        QTest::newRow("a space") << "/home/me/My Apps/vexlora" << "\"/home/me/My Apps/vexlora\"";
        // Two layers of escaping: quoting puts one backslash before the dollar, and the desktop
        // file's own string rules double it, so the file holds \\$x.
        QTest::newRow("a dollar") << "/home/me/$x/vexlora" << "\"/home/me/\\\\$x/vexlora\"";
        QTest::newRow("a quote") << "/home/me/a\"b/vexlora" << "\"/home/me/a\\\\\"b/vexlora\"";
    }

    void execValueIsQuotedWhenItMustBe()
    {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        QCOMPARE(LinuxAutoStart::execValue(program), exec);
    }

    void unwritableFolderIsAFailure()
    {
        // A plain file in the path stops folder creation even for root, whom permission bits would
        // not stop.
        QFile blocker(config.filePath("blocked"));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
        blocker.close();
        LinuxAutoStart autoStart(config.filePath("blocked/autostart/vexlora.desktop"), QStringLiteral("/usr/bin/vexlora"));
        QVERIFY(!autoStart.setEnabled(true));
        QVERIFY(!autoStart.isEnabled());
    }

    void windowsRunValueIsWrittenAndRemoved()
    {
        const QString key = config.filePath("Run.ini");
        // The store is moved into autoStart, so the checks below open their own QSettings on the
        // same INI file.
        WindowsAutoStart autoStart(std::make_unique<QSettings>(key, QSettings::IniFormat),
                                   QStringLiteral("C:/Program Files/Vexlora/vexlora.exe"));
        QVERIFY(!autoStart.isEnabled());
        QVERIFY(autoStart.setEnabled(true));
        QVERIFY(autoStart.isEnabled());
        const QString value = QSettings(key, QSettings::IniFormat).value(WindowsAutoStart::valueName).toString();
        // The path has a space and must be quoted, with the argument outside the quotes. Only the
        // two ends are compared, so either kind of slash passes.
        QVERIFY2(value.startsWith('"') && value.endsWith("vexlora.exe\" --minimized"), qPrintable(value));
        QVERIFY(autoStart.setEnabled(false));
        QVERIFY(!autoStart.isEnabled());
        QVERIFY(!QSettings(key, QSettings::IniFormat).contains(WindowsAutoStart::valueName));
    }
};

QTEST_GUILESS_MAIN(TestAutoStart)
#include "tst_AutoStart.moc"

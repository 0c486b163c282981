// GLib names a struct member `signals`, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <QApplication>
#include <QFile>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "platform/linux/LinuxColorScheme.h"
#include "ui/theme/ThemeController.h"
#include "ui/theme/VpnColors.h"

using Scheme = SystemColorScheme::Scheme;

namespace {
// GNOME's settings in a keyfile of the test's own (set before GIO reads its backend).
QTemporaryDir *config = nullptr;

// Changes the key through a GSettings object separate from the one under test, so the new value
// has to reach a running LinuxColorScheme through the backend.
void setGnomeScheme(const char *value)
{
    // GLib aborts the process when the schema is not installed, so the test needs GNOME's desktop
    // schemas on the machine.
    GSettings *settings = g_settings_new("org.gnome.desktop.interface");
    g_settings_set_string(settings, "color-scheme", value);
    // GSettings writes are asynchronous. Syncing blocks until they are done, so a LinuxColorScheme
    // built right after this reads the new value.
    g_settings_sync();
    g_object_unref(settings);
}

// True only when every byte was written and the commit succeeded; on any failure the previous
// kdeglobals stays as it was.
bool writeKdeGlobals(const QByteArray &text)
{
    QSaveFile file(config->filePath("kdeglobals")); // replaced, as KDE writes it
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
}
} // namespace

class TestLinuxColorScheme : public QObject
{
    Q_OBJECT

private slots:
    // GNOME: the key read at once and followed through GIO while the client runs; the
    // window's look follows with it.
    void gnomesColorSchemeIsFollowed()
    {
        qputenv("XDG_CURRENT_DESKTOP", "GNOME");
        setGnomeScheme("prefer-dark");
        LinuxColorScheme desktop;
        QCOMPARE(desktop.source(), LinuxColorScheme::Source::gnome);
        QCOMPARE(desktop.scheme(), Scheme::dark);
        // Declared after the desktop object it is given, so it is destroyed before it.
        ThemeController theme(*qApp, desktop, QStringLiteral("system"));
        QWidget window;
        window.show();
        QVERIFY(VpnColors::isDark());
        QCOMPARE(window.palette().color(QPalette::Window), VpnPalette::darkLook().background);

        QSignalSpy changed(&desktop, &SystemColorScheme::changed);
        setGnomeScheme("default");
        // The change arrives through the event loop, which QTRY_COMPARE runs until the scheme
        // matches or the wait times out.
        QTRY_COMPARE(desktop.scheme(), Scheme::light);
        QCOMPARE(changed.size(), 1);
        QVERIFY(!VpnColors::isDark());
        QCOMPARE(window.palette().color(QPalette::Window), VpnPalette::lightLook().background);
        setGnomeScheme("prefer-dark");
        QTRY_VERIFY(VpnColors::isDark());
        setGnomeScheme("default");
        QTRY_VERIFY(!VpnColors::isDark());
    }

    // A window colour decides by its lightness (32,35,38 is dark, 239,240,241 light), a scheme
    // name is enough without one, and a file with neither gives unknown rather than a guess.
    void kdeGlobalsTellTheScheme_data()
    {
        QTest::addColumn<QByteArray>("globals");
        QTest::addColumn<Scheme>("scheme");
        QTest::newRow("Breeze Dark's window colour") << QByteArray("[Colors:Window]\nBackgroundNormal=32,35,38\n") << Scheme::dark;
        QTest::newRow("Breeze's window colour") << QByteArray("[Colors:Window]\nBackgroundNormal=239,240,241\n") << Scheme::light;
        QTest::newRow("only the scheme's name") << QByteArray("[General]\nColorScheme=BreezeDark\n") << Scheme::dark;
        QTest::newRow("nothing said") << QByteArray("[General]\nfont=Noto Sans,10\n") << Scheme::unknown;
    }
    void kdeGlobalsTellTheScheme()
    {
        QFETCH(QByteArray, globals);
        QFETCH(Scheme, scheme);
        QVERIFY(writeKdeGlobals(globals));
        QCOMPARE(LinuxColorScheme::fromKdeGlobals(config->filePath("kdeglobals")), scheme);
    }

    // KDE: kdeglobals, read again when KDE replaces it.
    void kdesColorSchemeIsFollowed()
    {
        qputenv("XDG_CURRENT_DESKTOP", "KDE");
        QVERIFY(writeKdeGlobals("[Colors:Window]\nBackgroundNormal=239,240,241\n"));
        LinuxColorScheme desktop;
        QCOMPARE(desktop.source(), LinuxColorScheme::Source::kde);
        QCOMPARE(desktop.scheme(), Scheme::light);
        QSignalSpy changed(&desktop, &SystemColorScheme::changed);
        // The rename swaps in a new file, so following has to survive the loss of the one first
        // read.
        QVERIFY(writeKdeGlobals("[General]\nColorScheme=BreezeDark\n[Colors:Window]\nBackgroundNormal=32,35,38\n"));
        QTRY_COMPARE(desktop.scheme(), Scheme::dark);
        // A lower bound, since one replacement may be noticed more than once.
        QVERIFY(changed.size() >= 1);
    }
};

// Written out because QTEST_MAIN would build the application first, while these variables must be
// in place before Qt and GIO read them. The folder is declared first and so outlives the
// application and the test.
int main(int argc, char *argv[])
{
    QTemporaryDir folder;
    config = &folder;
    qputenv("XDG_CONFIG_HOME", folder.path().toUtf8());
    qputenv("GSETTINGS_BACKEND", "keyfile");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS"); // no portal: the desktop's own settings answer
    QApplication app(argc, argv);
    TestLinuxColorScheme test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_LinuxColorScheme.moc"

#include <windows.h>

#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include "platform/windows/WindowsBroadcastWindow.h"
#include "platform/windows/WindowsColorScheme.h"

using Scheme = SystemColorScheme::Scheme;

namespace {
const QString personalize = QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize");

void setAppsUseLightTheme(int value)
{
    QSettings key(personalize, QSettings::NativeFormat);
    key.setValue(QStringLiteral("AppsUseLightTheme"), value);
    key.sync();
}

// What Windows sends every top-level window when the user switches the apps' mode.
void announce(const wchar_t *area)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(area), SMTO_ABORTIFHUNG, 5000, &result);
}
} // namespace

class TestWindowsColorScheme : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase() { QSettings(personalize, QSettings::NativeFormat).remove(QStringLiteral("AppsUseLightTheme")); }

    // Read at once, and again when the change is announced to the client's hidden window,
    // whatever Qt windows there are (none here).
    void appsModeIsFollowed()
    {
        setAppsUseLightTheme(0);
        WindowsBroadcastWindow broadcasts;
        QVERIFY(broadcasts.isValid());
        WindowsColorScheme desktop;
        QCOMPARE(desktop.scheme(), Scheme::dark);
        QSignalSpy changed(&desktop, &SystemColorScheme::changed);

        setAppsUseLightTheme(1);
        announce(L"Policy"); // another area: not read again
        QTest::qWait(200);
        QCOMPARE(changed.size(), 0);
        announce(L"ImmersiveColorSet");
        QTRY_COMPARE(desktop.scheme(), Scheme::light);
        QCOMPARE(changed.size(), 1);

        setAppsUseLightTheme(0);
        announce(L"ImmersiveColorSet");
        QTRY_COMPARE(desktop.scheme(), Scheme::dark);
        QCOMPARE(changed.size(), 2);
        // The title bar follows; a DWM without the attribute leaves it as it is.
        desktop.styleFrame(quintptr(broadcasts.handle()), true);
    }
};

QTEST_GUILESS_MAIN(TestWindowsColorScheme)
#include "tst_WindowsColorScheme.moc"

/*
 * Checks that LinuxProxyService points GNOME's and Plasma's proxy settings at the client's local
 * ports (10809 for HTTP, 10808 for SOCKS), recognises them as its own and gives the user's values
 * back. The usual path is saveState, enableHttpAndSocksProxy, then either disableProxy with
 * restoreState or switchBack alone. Stored values are read back by separate command-line
 * processes, while a fake runner shows the exact commands and plays failures. The tests share one
 * temporary config folder, so what one leaves there the next one sees, and those that depend on a
 * starting value set it first.
 */
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "platform/ProcessCommandRunner.h"
#include "platform/linux/LinuxProxyService.h"
#include "support/Await.h"
#include "support/FakeCommandRunner.h"

namespace {
// gsettings prints GVariant text: strings come with their single quotes ('manual'), numbers bare
// (10809). The exit code is not looked at, so a failed call shows up as a mismatch in the caller's
// comparison.
QString gsettingsGet(const char *schema, const char *key)
{
    ProcessCommandRunner runner;
    return await(runner.run("gsettings", {"get", schema, key})).standardOutput.trimmed();
}

// Unlike gsettings, kreadconfig5 prints the bare value. A missing key prints as empty, so this
// cannot tell an absent key from an empty one.
QString kdeGet(const char *key)
{
    ProcessCommandRunner runner;
    return await(runner.run("kreadconfig5", {"--file", "kioslaverc", "--group", "Proxy Settings", "--key", key}))
        .standardOutput.trimmed();
}

// Writes one key and leaves the rest of the group, so the tests can play the user changing a
// setting behind the service's back.
void kdeSet(const char *key, const char *value)
{
    ProcessCommandRunner runner;
    await(runner.run("kwriteconfig5", {"--file", "kioslaverc", "--group", "Proxy Settings", "--key", key, value}));
}
} // namespace

// GNOME's settings for real, in a keyfile under a temporary config folder
// (GSETTINGS_BACKEND=keyfile); KDE's through a fake runner.
class TestLinuxProxyService : public QObject
{
    Q_OBJECT

    QTemporaryDir config;

private slots:
    // Runs before the first test. GIO chooses its backend once per process, so the variables must
    // be set before the service first touches GSettings; the command-line tools started later
    // inherit them.
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        qputenv("GSETTINGS_BACKEND", "keyfile");
        qputenv("LOCALAPPDATA", config.path().toUtf8());
    }

    void gnomeProxyIsSetAndCleared()
    {
        ProcessCommandRunner runner;
        LinuxProxyService proxy(runner, QStringLiteral("GNOME"), true, QString());
        // The comparison needs an optional that holds false; an empty one, which is no answer,
        // would fail it.
        QCOMPARE(await(proxy.isOwnProxyEnabled()), std::optional<bool>(false));

        QVERIFY(await(proxy.enableHttpAndSocksProxy()));
        QCOMPARE(gsettingsGet("org.gnome.system.proxy", "mode"), "'manual'");
        QCOMPARE(gsettingsGet("org.gnome.system.proxy.http", "host"), "'127.0.0.1'");
        QCOMPARE(gsettingsGet("org.gnome.system.proxy.http", "port"), "10809");
        QCOMPARE(gsettingsGet("org.gnome.system.proxy.https", "port"), "10809");
        QCOMPARE(gsettingsGet("org.gnome.system.proxy.socks", "port"), "10808");
        // Shows that the writes landed in the temporary folder and not in the settings of whoever
        // runs the test.
        QVERIFY(QFile::exists(config.filePath("glib-2.0/settings/keyfile")));
        QCOMPARE(await(proxy.isOwnProxyEnabled()), std::optional<bool>(true));

        QVERIFY(await(proxy.disableProxy()));
        QCOMPARE(gsettingsGet("org.gnome.system.proxy", "mode"), "'none'");
        QCOMPARE(await(proxy.isOwnProxyEnabled()), std::optional<bool>(false));
    }

    void gnomeUsersOwnProxyComesBack()
    {
        ProcessCommandRunner runner;
        LinuxProxyService proxy(runner, QStringLiteral("GNOME"), true, QString());
        await(runner.run("gsettings", {"reset-recursively", "org.gnome.system.proxy"}));
        // The inner quotes belong to the value, which gsettings parses as GVariant text.
        await(runner.run("gsettings", {"set", "org.gnome.system.proxy.http", "host", "'proxy.corp'"}));
        await(runner.run("gsettings", {"set", "org.gnome.system.proxy.http", "port", "3128"}));
        // With the mode on auto the host and port above are not in use, yet they must survive a
        // connection as well.
        await(runner.run("gsettings", {"set", "org.gnome.system.proxy", "mode", "'auto'"}));
        const std::optional<Json> saved = await(proxy.saveState());
        QVERIFY(saved);

        QVERIFY(await(proxy.enableHttpAndSocksProxy()));
        QVERIFY(await(proxy.disableProxy()));
        QVERIFY(await(proxy.restoreState(*saved)));
        QCOMPARE(gsettingsGet("org.gnome.system.proxy", "mode"), "'auto'");
        QCOMPARE(gsettingsGet("org.gnome.system.proxy.http", "host"), "'proxy.corp'");
        QCOMPARE(gsettingsGet("org.gnome.system.proxy.http", "port"), "3128");
        QCOMPARE(gsettingsGet("org.gnome.system.proxy.socks", "host"), "''");
        QCOMPARE(gsettingsGet("org.gnome.system.proxy.socks", "port"), "0");
        await(runner.run("gsettings", {"reset-recursively", "org.gnome.system.proxy"}));
    }

    // Plasma alone, for real: kioslaverc under the temporary config folder.
    void plasmaProxyIsSetAndRestored()
    {
        if (QStandardPaths::findExecutable("kwriteconfig5").isEmpty())
            QFAIL("kwriteconfig5 is missing (Debian's libkf5config-bin)");
        kdeSet("ProxyType", "1");
        // Plasma's form puts a space, not a colon, between host and port.
        kdeSet("httpProxy", "http://proxy.corp 3128");
        ProcessCommandRunner runner;
        LinuxProxyService proxy(runner, QStringLiteral("KDE"), false, QStringLiteral("kwriteconfig5"));
        // ProxyType is already 1, the same as while connected, so the addresses must be what tells
        // the two apart.
        QCOMPARE(await(proxy.isOwnProxyEnabled()), std::optional<bool>(false));
        const std::optional<Json> saved = await(proxy.saveState());
        QVERIFY(saved);

        QVERIFY(await(proxy.enableHttpAndSocksProxy())); // no session bus: KIO is not told, which is fine
        QCOMPARE(kdeGet("ProxyType"), "1");
        QCOMPARE(kdeGet("httpProxy"), "http://127.0.0.1 10809");
        QCOMPARE(kdeGet("httpsProxy"), "http://127.0.0.1 10809");
        QCOMPARE(kdeGet("socksProxy"), "socks://127.0.0.1 10808");
        QCOMPARE(await(proxy.isOwnProxyEnabled()), std::optional<bool>(true));

        QVERIFY(await(proxy.disableProxy()));
        QCOMPARE(kdeGet("ProxyType"), "0");
        QCOMPARE(await(proxy.isOwnProxyEnabled()), std::optional<bool>(false));
        QVERIFY(await(proxy.restoreState(*saved)));
        QCOMPARE(kdeGet("ProxyType"), "1");
        QCOMPARE(kdeGet("httpProxy"), "http://proxy.corp 3128");
        QFile kioslaverc(config.filePath("kioslaverc"));
        QVERIFY(kioslaverc.open(QIODevice::ReadOnly));
        const QByteArray text = kioslaverc.readAll();
        // Looks at the raw file because kdeGet returns the same for an absent and an empty key:
        // keys the user did not have must be removed, not blanked.
        QVERIFY2(!text.contains("httpsProxy") && !text.contains("socksProxy"), text.constData());
    }

    // Both desktops written (a Plasma session with GNOME's schema installed, as is usual):
    // the user sets a PAC script in Plasma while connected; at the switch-back Plasma keeps
    // it and GNOME gets the user's own values back, confirmed.
    void eachDesktopTheUserChangedKeepsItsSettings()
    {
        ProcessCommandRunner runner;
        await(runner.run("gsettings", {"reset-recursively", "org.gnome.system.proxy"}));
        await(runner.run("gsettings", {"set", "org.gnome.system.proxy", "mode", "manual"}));
        await(runner.run("gsettings", {"set", "org.gnome.system.proxy.http", "host", "proxy.corp"}));
        kdeSet("ProxyType", "0");
        LinuxProxyService proxy(runner, QStringLiteral("KDE"), true, QStringLiteral("kwriteconfig5"));
        const std::optional<Json> saved = await(proxy.saveState());
        QVERIFY(saved);
        QVERIFY(await(proxy.enableHttpAndSocksProxy()));
        // Type 2 selects the script. The client's addresses are still in kioslaverc but no longer
        // in use, so Plasma's settings no longer count as the client's.
        kdeSet("ProxyType", "2");
        kdeSet("Proxy Config Script", "http://wpad.home/proxy.pac");
        QCOMPARE(await(proxy.isOwnProxyEnabled()), std::optional<bool>(true)); // GNOME's still point at us

        // Each desktop is judged by itself: Plasma is passed over because the user changed it,
        // GNOME still points at the client and is restored. Passing over one desktop does not make
        // the result false.
        QVERIFY(await(proxy.switchBack(saved)));
        QCOMPARE(kdeGet("ProxyType"), "2");
        QCOMPARE(gsettingsGet("org.gnome.system.proxy", "mode"), "'manual'");
        QCOMPARE(gsettingsGet("org.gnome.system.proxy.http", "host"), "'proxy.corp'");
        QCOMPARE(await(proxy.isOwnProxyEnabled()), std::optional<bool>(false));
        kdeSet("ProxyType", "0");
    }

    // Saved on GNOME and Plasma, put back where only GNOME is in use (a crash, then a start
    // in another session): GNOME's part is put back and confirmed; Plasma's is left alone
    // rather than forced and never confirmed.
    void aRestoreOnAnotherSetOfDesktopsSettles()
    {
        ProcessCommandRunner runner;
        await(runner.run("gsettings", {"reset-recursively", "org.gnome.system.proxy"}));
        kdeSet("ProxyType", "0");
        LinuxProxyService both(runner, QStringLiteral("KDE"), true, QStringLiteral("kwriteconfig5"));
        const std::optional<Json> saved = await(both.saveState());
        // The saved state keeps one entry for each desktop in use, which lets a later restore take
        // only the part it can write.
        QVERIFY(saved && saved->contains("kde") && saved->contains("gnome"));
        QVERIFY(await(both.enableHttpAndSocksProxy()));
        // The KDE tool is given here too, but the desktop's name is not KDE, so Plasma does not
        // count as in use.
        LinuxProxyService gnomeOnly(runner, QStringLiteral("GNOME"), true, QStringLiteral("kwriteconfig5"));
        QVERIFY(await(gnomeOnly.switchBack(saved)));
        // The reset before saving made the default mode, none, the user's own value.
        QCOMPARE(gsettingsGet("org.gnome.system.proxy", "mode"), "'none'");
        QCOMPARE(kdeGet("ProxyType"), "1"); // not this session's to write
        kdeSet("ProxyType", "0");
    }

    void someoneElsesProxyIsNotOurs()
    {
        ProcessCommandRunner runner;
        LinuxProxyService proxy(runner, QStringLiteral("GNOME"), true, QString());
        QVERIFY(await(proxy.enableHttpAndSocksProxy()));
        // Only the host changes; the mode is still manual and the port still 10809, so a match on
        // those two alone would wrongly claim this proxy.
        await(runner.run("gsettings", {"set", "org.gnome.system.proxy.http", "host", "'proxy.corp'"}));
        QCOMPARE(await(proxy.isOwnProxyEnabled()), std::optional<bool>(false));
        QVERIFY(await(proxy.disableProxy()));
    }

    void plasmaGetsKioslavercToo()
    {
        FakeCommandRunner runner;
        LinuxProxyService proxy(runner, QStringLiteral("KDE"), true, QStringLiteral("kwriteconfig5"));
        QVERIFY(await(proxy.enableHttpAndSocksProxy()));
        const auto kde = [](const char *key, const char *value) {
            return QStringList{"kwriteconfig5", "--file", "kioslaverc", "--group", "Proxy Settings", "--key", key, value};
        };
        // The broadcast that makes running KIO programs read kioslaverc again; sent before the
        // writes, it would have them read the old values.
        const QStringList reload{"dbus-send", "--type=signal", "/KIO/Scheduler",
                                 "org.kde.KIO.Scheduler.reparseSlaveConfiguration", "string:"};
        // GNOME's settings are written in-process; only Plasma's take commands.
        QCOMPARE(gsettingsGet("org.gnome.system.proxy", "mode"), "'manual'");
        // The order matters: the addresses come first and ProxyType last, so Plasma is not
        // switched to a manual proxy whose addresses are still missing, and the reload follows all
        // of them.
        QCOMPARE(runner.commands, (QList<QStringList>{kde("httpProxy", "http://127.0.0.1 10809"),
                                                             kde("httpsProxy", "http://127.0.0.1 10809"),
                                                             kde("socksProxy", "socks://127.0.0.1 10808"),
                                                             kde("ProxyType", "1"), reload}));
        runner.commands.clear();
        QVERIFY(await(proxy.disableProxy()));
        QCOMPARE(gsettingsGet("org.gnome.system.proxy", "mode"), "'none'");
        // Switching off changes the type alone and leaves the addresses in the file.
        QCOMPARE(runner.commands, (QList<QStringList>{kde("ProxyType", "0"), reload}));
    }

    void plasmaAloneIsReadFromKioslaverc()
    {
        FakeCommandRunner runner;
        // Answers by the key, the last argument of the command: ProxyType gives 1, httpProxy the
        // HTTP address and any other key the SOCKS one. The newline is there as a real tool would
        // print it.
        runner.handler = [](const QStringList &command) {
            const QString key = command.last();
            const QString value = key == "ProxyType" ? "1" : key == "httpProxy" ? "http://127.0.0.1 10809" : "socks://127.0.0.1 10808";
            return CommandResult{0, value + "\n", {}};
        };
        LinuxProxyService proxy(runner, QStringLiteral("KDE"), false, QStringLiteral("/usr/bin/kwriteconfig6"));
        QCOMPARE(await(proxy.isOwnProxyEnabled()), std::optional<bool>(true));
        // The reading tool is derived from the writing one, keeping folder and version:
        // /usr/bin/kwriteconfig6 gives /usr/bin/kreadconfig6.
        QCOMPARE(runner.commands.first(), (QStringList{"/usr/bin/kreadconfig6", "--file", "kioslaverc", "--group",
                                                        "Proxy Settings", "--key", "ProxyType"}));
        runner.handler = [](const QStringList &) { return CommandResult{0, "0\n", {}}; };
        QCOMPARE(await(proxy.isOwnProxyEnabled()), std::optional<bool>(false));
    }

    void failuresAreReported()
    {
        FakeCommandRunner runner;
        // Every command fails with exit code 1, so the first write is already refused.
        runner.handler = [](const QStringList &) { return CommandResult{1, {}, "kioslaverc is read-only"}; };
        LinuxProxyService plasma(runner, QStringLiteral("KDE"), false, QStringLiteral("kwriteconfig5"));
        QVERIFY(!await(plasma.enableHttpAndSocksProxy()));
        QCOMPARE(runner.commands.size(), 1); // stops at the first failure

        // With neither desktop in use there is nothing to write, so enabling reports failure
        // instead of an empty success, while the question of ownership still gets a definite
        // false.
        LinuxProxyService nothing(runner, QStringLiteral("XFCE"), false, QString());
        QVERIFY(!await(nothing.enableHttpAndSocksProxy()));
        QCOMPARE(await(nothing.isOwnProxyEnabled()), std::optional<bool>(false));
    }

    // GNOME's values change together or not at all: a saved state with one value that
    // does not parse writes none of them.
    void gnomeValuesChangeTogether()
    {
        ProcessCommandRunner runner;
        LinuxProxyService proxy(runner, QStringLiteral("GNOME"), true, QString());
        await(runner.run("gsettings", {"reset-recursively", "org.gnome.system.proxy"}));
        Json broken;
        // The valid host comes before the broken mode on purpose: values written one at a time
        // would leave proxy.corp behind by the time the second one failed to parse.
        broken["gnome"] = Json::array({
            {{"schema", "org.gnome.system.proxy.http"}, {"key", "host"}, {"value", "'proxy.corp'"}},
            {{"schema", "org.gnome.system.proxy"}, {"key", "mode"}, {"value", "\"manual"}}, // an unterminated string
        });
        QVERIFY(!await(proxy.restoreState(broken)));
        // Still the defaults from the reset above, so the valid entry was not written either.
        QCOMPARE(gsettingsGet("org.gnome.system.proxy.http", "host"), "''");
        QCOMPARE(gsettingsGet("org.gnome.system.proxy", "mode"), "'none'");
    }
};

// Needs no display, but still provides the application object and event loop that running
// processes relies on.
QTEST_GUILESS_MAIN(TestLinuxProxyService)
#include "tst_LinuxProxyService.moc"

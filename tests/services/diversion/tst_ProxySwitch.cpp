#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/ProcessCommandRunner.h"
#include "platform/linux/LinuxCoreProcess.h"
#include "platform/linux/LinuxProxyService.h"
#include "platform/SystemProxy.h"
#include "services/diversion/ProxySwitch.h"
#include "support/Await.h"

namespace {
// Settings that read back otherwise whatever is written (as an unconfirmable restore).
class UnconfirmableProxy : public SystemProxy
{
public:
    int switchBacks = 0;
    QCoro::Task<bool> enableHttpAndSocksProxy() override { co_return true; }
    QCoro::Task<bool> disableProxy() override { co_return true; }
    QCoro::Task<std::optional<bool>> isOwnProxyEnabled() override { co_return false; }
    QCoro::Task<std::optional<Json>> saveState() override { co_return Json::object(); }
    QCoro::Task<bool> restoreState(Json) override { co_return true; }
    QCoro::Task<bool> switchBack(std::optional<Json>) override
    {
        ++switchBacks;
        co_return false;
    }
};

QString gsettings(QStringList arguments)
{
    return await(ProcessCommandRunner().run("gsettings", arguments)).standardOutput.trimmed();
}

// Marks a folder immutable: nothing is written in it, whoever asks (the tests run as root).
bool setImmutable(const QString &folder, bool on)
{
    return await(ProcessCommandRunner().run("chattr", {on ? "+i" : "-i", folder})).exitCode == 0;
}
} // namespace

// The copy of the user's proxy settings goes only once they read back as theirs: GNOME's
// settings for real, in a keyfile under a temporary config folder (GSETTINGS_BACKEND=keyfile),
// whose writes are lost when its folder cannot be written, as dconf's are when the session
// bus is gone.
class TestProxySwitch : public QObject
{
    Q_OBJECT

    QTemporaryDir config;
    ProcessCommandRunner runner;
    LinuxCoreProcess control;
    std::unique_ptr<LinuxProxyService> proxy;

    QString backupPath() const { return config.filePath("data/proxy_backup.json"); }
    QString settingsFolder() const { return config.filePath("glib-2.0/settings"); }

    void setUsersOwn()
    {
        gsettings({"reset-recursively", "org.gnome.system.proxy"});
        gsettings({"set", "org.gnome.system.proxy", "mode", "manual"});
        gsettings({"set", "org.gnome.system.proxy.http", "host", "proxy.corp.example"});
        gsettings({"set", "org.gnome.system.proxy.http", "port", "3128"});
    }

    bool usersOwnAreBack() const
    {
        return gsettings({"get", "org.gnome.system.proxy", "mode"}) == u"'manual'"
            && gsettings({"get", "org.gnome.system.proxy.http", "host"}) == u"'proxy.corp.example'"
            && gsettings({"get", "org.gnome.system.proxy.http", "port"}) == u"3128";
    }

private slots:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        qputenv("GSETTINGS_BACKEND", "keyfile");
        proxy = std::make_unique<LinuxProxyService>(runner, QStringLiteral("GNOME"), true, QString());
        QDir().mkpath(config.filePath("data"));
    }

    void cleanup()
    {
        setImmutable(settingsFolder(), false);
        QFile::remove(backupPath());
    }

    // The write is lost: the switch-back says so, the copy stays, and the next start puts
    // the user's settings back once it can.
    void aLostRestoreKeepsTheCopyForTheNextStart()
    {
        setUsersOwn();
        ProxySwitch first(*proxy, control, backupPath());
        QVERIFY(await(first.switchOn()));
        QCOMPARE(await(proxy->isOwnProxyEnabled()), std::optional<bool>(true));
        if (!setImmutable(settingsFolder(), true))
            QSKIP("this file system cannot make a folder immutable");

        QVERIFY(!await(first.switchBack()));
        QVERIFY(QFile::exists(backupPath()));
        QVERIFY(!usersOwnAreBack());
        // Still failing at the next start: the copy stays.
        ProxySwitch stillLocked(*proxy, control, backupPath());
        await(stillLocked.recoverAfterCrash());
        QVERIFY(QFile::exists(backupPath()));

        QVERIFY(setImmutable(settingsFolder(), false));
        ProxySwitch next(*proxy, control, backupPath());
        await(next.recoverAfterCrash());
        QVERIFY(usersOwnAreBack());
        QVERIFY(!QFile::exists(backupPath()));
    }

    // The user set a proxy of their own while connected: theirs stays, the copy goes.
    void settingsChangedWhileConnectedStay()
    {
        setUsersOwn();
        ProxySwitch proxySwitch(*proxy, control, backupPath());
        QVERIFY(await(proxySwitch.switchOn()));
        gsettings({"set", "org.gnome.system.proxy", "mode", "auto"});
        gsettings({"set", "org.gnome.system.proxy", "autoconfig-url", "http://wpad.home.example/proxy.pac"});

        QVERIFY(await(proxySwitch.switchBack()));
        QCOMPARE(gsettings({"get", "org.gnome.system.proxy", "mode"}), "'auto'");
        QCOMPARE(gsettings({"get", "org.gnome.system.proxy", "autoconfig-url"}), "'http://wpad.home.example/proxy.pac'");
        QVERIFY(!QFile::exists(backupPath()));
    }

    // A restore that cannot be confirmed is tried at the next starts, three in all; then the
    // copy stays (for the user to see) but is no longer forced over their settings, and the
    // user is told once.
    void anUnconfirmableRestoreStopsBeingForced()
    {
        UnconfirmableProxy stubborn;
        {
            QFile file(backupPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(R"({"owner_pid": 1, "owner_executable": "/nonexistent", "saved": {}, "restore_pending": true})");
        }
        int told = 0;
        for (int start = 1; start <= 5; ++start) {
            ProxySwitch proxySwitch(stubborn, control, backupPath());
            connect(&proxySwitch, &ProxySwitch::restoreAbandoned, this, [&told] { ++told; });
            await(proxySwitch.recoverAfterCrash());
            QVERIFY(QFile::exists(backupPath()));
        }
        QCOMPARE(stubborn.switchBacks, ProxySwitch::restoreStarts);
        QCOMPARE(told, 1);
    }
};

QTEST_GUILESS_MAIN(TestProxySwitch)
#include "tst_ProxySwitch.moc"

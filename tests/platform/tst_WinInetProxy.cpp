#include <QTest>

#include "platform/windows/WinInetProxy.h"
#include "support/Await.h"
#include "support/WinInetLan.h"
#include "utils/JsonFields.h"

using namespace WinInetLan;

namespace {
const LanOptions usersOwn{PROXY_TYPE_DIRECT | PROXY_TYPE_PROXY | PROXY_TYPE_AUTO_PROXY_URL | PROXY_TYPE_AUTO_DETECT,
                          "proxy.corp.example:8080", "*.corp.example;<local>", "http://wpad.corp.example/proxy.pac"};
} // namespace

class TestWinInetProxy : public QObject
{
    Q_OBJECT

    KeptLan usersOwnSettings;

private slots:
    void init() { QVERIFY(writeLan(usersOwn)); }

    // Everything the user had (a script, auto-detection, a server and a bypass list) comes
    // back after a connection; while connected only our proxy applies.
    void theUsersWholeStateSurvivesAConnection()
    {
        WinInetProxy proxy;
        // As the system keeps it (Wine 8 keeps only one of the direct and proxy flags, and
        // neither a bypass list nor a script's address).
        const LanOptions before = readLan();
        const bool keepsBypass = !before.bypass.isEmpty();
        QCOMPARE(before.server, usersOwn.server);
        if (keepsBypass)
            QCOMPARE(before.bypass, usersOwn.bypass);
        if (!before.autoConfigUrl.isEmpty())
            QCOMPARE(before.autoConfigUrl, usersOwn.autoConfigUrl);
        QVERIFY(before.flags & PROXY_TYPE_PROXY);
        const std::optional<Json> saved = await(proxy.saveState());
        QVERIFY(saved);
        QCOMPARE(await(proxy.isOwnProxyEnabled()), std::optional<bool>(false));

        QVERIFY(await(proxy.enableHttpAndSocksProxy()));
        const LanOptions connected = readLan();
        QCOMPARE(connected.flags & ~DWORD(PROXY_TYPE_DIRECT), DWORD(PROXY_TYPE_PROXY));
        // Wine keeps the HTTP entry alone.
        QVERIFY2(connected.server == WinInetProxy::proxyServerValue || connected.server == "127.0.0.1:10809",
                 qPrintable(connected.server));
        if (keepsBypass)
            QVERIFY(connected.bypass.startsWith("<local>;localhost;127.*;10.*;172.16.*"));
        QCOMPARE(await(proxy.isOwnProxyEnabled()), std::optional<bool>(true));

        QVERIFY(await(proxy.disableProxy()));
        QCOMPARE(readLan().flags & ~DWORD(PROXY_TYPE_DIRECT), DWORD(0));
        QCOMPARE(await(proxy.isOwnProxyEnabled()), std::optional<bool>(false));
        // What a killed client's next start does: the state saved in its file, read back.
        QVERIFY(await(proxy.restoreState(JsonFields::parse(JsonFields::toCompactText(*saved)))));
        QCOMPARE(readLan(), before);
    }

    // A state an earlier version saved from the registry before it was killed.
    void aStateSavedFromTheRegistryIsPutBack()
    {
        WinInetProxy proxy;
        QVERIFY(await(proxy.enableHttpAndSocksProxy()));
        const Json saved = JsonFields::parse(R"({"ProxyEnable":{"type":"REG_DWORD","data":"1"},
            "ProxyServer":{"type":"REG_SZ","data":"old.example:3128"},"AutoDetect":null})");
        QVERIFY(await(proxy.disableProxy()));
        QVERIFY(await(proxy.restoreState(saved)));
        const LanOptions restored = readLan();
        QVERIFY(restored.flags & PROXY_TYPE_PROXY);
        QCOMPARE(restored.server, "old.example:3128");
    }

    // The way back reads back what it wrote: the user's state again, confirmed; from an
    // earlier version's registry form too; and a proxy the user set while connected stays.
    void theWayBackIsConfirmed()
    {
        WinInetProxy proxy;
        const LanOptions before = readLan();
        const std::optional<Json> saved = await(proxy.saveState());
        QVERIFY(saved);
        QVERIFY(await(proxy.enableHttpAndSocksProxy()));
        QVERIFY(await(proxy.switchBack(JsonFields::parse(JsonFields::toCompactText(*saved)))));
        QCOMPARE(readLan(), before);

        QVERIFY(await(proxy.enableHttpAndSocksProxy()));
        const Json registryForm = JsonFields::parse(R"({"ProxyEnable":{"type":"REG_DWORD","data":"1"},
            "ProxyServer":{"type":"REG_SZ","data":"old.example:3128"},"AutoDetect":null})");
        QVERIFY(await(proxy.switchBack(registryForm)));
        QCOMPARE(readLan().server, "old.example:3128");

        QVERIFY(await(proxy.enableHttpAndSocksProxy()));
        QVERIFY(writeLan(usersOwn)); // the user's own, set while connected
        const LanOptions theirs = readLan();
        QVERIFY(await(proxy.switchBack(registryForm)));
        QCOMPARE(readLan(), theirs);
    }

    void aProxyThatIsNotOursIsLeftOnWhenSwitchingOff()
    {
        WinInetProxy proxy;
        const LanOptions before = readLan();
        QVERIFY(await(proxy.disableProxy()));
        QCOMPARE(readLan(), before);
    }
};

QTEST_GUILESS_MAIN(TestWinInetProxy)
#include "tst_WinInetProxy.moc"

#include <windows.h>
#include <wininet.h>

#include <QTest>

#include "platform/windows/WinInetProxy.h"
#include "support/Await.h"
#include "utils/JsonFields.h"

namespace {
struct LanOptions
{
    DWORD flags = 0;
    QString server;
    QString bypass;
    QString autoConfigUrl;
    bool operator==(const LanOptions &) const = default;
};

QString take(LPWSTR text)
{
    if (!text)
        return {};
    const QString value = QString::fromWCharArray(text);
    GlobalFree(text);
    return value;
}

// Straight through WinINet, as another program (the Windows settings page) sees them.
LanOptions readLan()
{
    INTERNET_PER_CONN_OPTIONW options[4] = {};
    options[0].dwOption = INTERNET_PER_CONN_FLAGS;
    options[1].dwOption = INTERNET_PER_CONN_PROXY_SERVER;
    options[2].dwOption = INTERNET_PER_CONN_PROXY_BYPASS;
    options[3].dwOption = INTERNET_PER_CONN_AUTOCONFIG_URL;
    INTERNET_PER_CONN_OPTION_LISTW list{sizeof(list), nullptr, 4, 0, options};
    DWORD size = sizeof(list);
    if (!InternetQueryOptionW(nullptr, INTERNET_OPTION_PER_CONNECTION_OPTION, &list, &size))
        return {};
    return {options[0].Value.dwValue, take(options[1].Value.pszValue), take(options[2].Value.pszValue),
            take(options[3].Value.pszValue)};
}

bool writeLan(const LanOptions &wanted)
{
    std::wstring server = wanted.server.toStdWString();
    std::wstring bypass = wanted.bypass.toStdWString();
    std::wstring url = wanted.autoConfigUrl.toStdWString();
    INTERNET_PER_CONN_OPTIONW options[4] = {};
    options[0].dwOption = INTERNET_PER_CONN_FLAGS;
    options[0].Value.dwValue = wanted.flags;
    options[1].dwOption = INTERNET_PER_CONN_PROXY_SERVER;
    options[1].Value.pszValue = server.data();
    options[2].dwOption = INTERNET_PER_CONN_PROXY_BYPASS;
    options[2].Value.pszValue = bypass.data();
    options[3].dwOption = INTERNET_PER_CONN_AUTOCONFIG_URL;
    options[3].Value.pszValue = url.data();
    INTERNET_PER_CONN_OPTION_LISTW list{sizeof(list), nullptr, 4, 0, options};
    return InternetSetOptionW(nullptr, INTERNET_OPTION_PER_CONNECTION_OPTION, &list, sizeof(list));
}

const LanOptions usersOwn{PROXY_TYPE_DIRECT | PROXY_TYPE_PROXY | PROXY_TYPE_AUTO_PROXY_URL | PROXY_TYPE_AUTO_DETECT,
                          "proxy.corp.example:8080", "*.corp.example;<local>", "http://wpad.corp.example/proxy.pac"};
} // namespace

class TestWinInetProxy : public QObject
{
    Q_OBJECT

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
        QVERIFY(!await(proxy.isOwnProxyEnabled()));

        QVERIFY(await(proxy.enableHttpAndSocksProxy()));
        const LanOptions connected = readLan();
        QCOMPARE(connected.flags & ~DWORD(PROXY_TYPE_DIRECT), DWORD(PROXY_TYPE_PROXY));
        // Wine keeps the HTTP entry alone.
        QVERIFY2(connected.server == WinInetProxy::proxyServerValue || connected.server == "127.0.0.1:10809",
                 qPrintable(connected.server));
        if (keepsBypass)
            QVERIFY(connected.bypass.startsWith("<local>;localhost;127.*;10.*;172.16.*"));
        QVERIFY(await(proxy.isOwnProxyEnabled()));

        QVERIFY(await(proxy.disableProxy()));
        QCOMPARE(readLan().flags & ~DWORD(PROXY_TYPE_DIRECT), DWORD(0));
        QVERIFY(!await(proxy.isOwnProxyEnabled()));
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

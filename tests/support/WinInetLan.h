#pragma once

// The current user's LAN proxy settings read and written straight through WinINet, as
// another program (the Windows settings page) sees them.

#include <windows.h>
#include <wininet.h>

#include <string>

#include <QString>

namespace WinInetLan {
struct LanOptions
{
    DWORD flags = 0;
    QString server;
    QString bypass;
    QString autoConfigUrl;
    bool operator==(const LanOptions &) const = default;
};

inline QString take(LPWSTR text)
{
    if (!text)
        return {};
    const QString value = QString::fromWCharArray(text);
    GlobalFree(text);
    return value;
}

inline LanOptions readLan()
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

inline bool writeLan(const LanOptions &wanted)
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

// The account's own settings, put back when the test ends (on a developer's machine the
// tests run on the real settings).
struct KeptLan
{
    LanOptions saved = readLan();
    ~KeptLan() { writeLan(saved); }
};
} // namespace WinInetLan

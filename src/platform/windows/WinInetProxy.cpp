/*
 * Reads and writes the Windows user's proxy options through WinINet, one connection at a time.
 * connections() lists the names, query() and apply() move the four options to and from
 * ConnectionOptions, and isOurServer() decides whether a connection still points at the client.
 * Nothing is remembered between calls: the system's settings are read afresh each time.
 * saveState() has to run before enableHttpAndSocksProxy(), or it would record the client's own
 * proxy as the one to go back to. Writes are followed by notifyChange(), so that running programs
 * pick them up.
 */
#include "platform/windows/WinInetProxy.h"

#include <algorithm>

#include <windows.h>
#include <ras.h>
#include <raserror.h>
#include <wininet.h>

#include <vector>

#include "models/LocalPorts.h"
#include "utils/JsonFields.h"
#include "utils/Logger.h"

namespace {
// One connection's four options. A text without a value stands for a null pointer and is kept
// apart from an empty text when read, saved and written back. The default is a direct connection
// with no texts.
struct ConnectionOptions
{
    DWORD flags = PROXY_TYPE_DIRECT;
    std::optional<QString> server;
    std::optional<QString> bypass;
    std::optional<QString> autoConfigUrl;
};

// The LAN settings (an empty name) and every phone-book entry (dial-up, VPN).
QStringList connections()
{
    // The LAN's empty name goes in first and stays even when the phone book cannot be read, so
    // callers have at least one connection to work on.
    QStringList names{QString()};
    DWORD bytes = 0;
    DWORD count = 0;
    RASENTRYNAMEW probe{};
    // RAS takes the structure's layout from dwSize, so it must be set before the call, here and in
    // the first element of the vector below.
    probe.dwSize = sizeof(RASENTRYNAMEW);
    DWORD result = RasEnumEntriesW(nullptr, nullptr, &probe, &bytes, &count);
    if (result == ERROR_SUCCESS && count == 1) {
        names << QString::fromWCharArray(probe.szEntryName);
    } else if (result == ERROR_BUFFER_TOO_SMALL && bytes >= sizeof(RASENTRYNAMEW)) {
        // The first call left the size it needs in bytes: for three entries, three times
        // sizeof(RASENTRYNAMEW), which gives three elements. The size check above guarantees that
        // entries[0] exists.
        std::vector<RASENTRYNAMEW> entries(bytes / sizeof(RASENTRYNAMEW));
        entries[0].dwSize = sizeof(RASENTRYNAMEW);
        if (RasEnumEntriesW(nullptr, nullptr, entries.data(), &bytes, &count) == ERROR_SUCCESS) {
            for (DWORD i = 0; i < count; ++i)
                names << QString::fromWCharArray(entries[i].szEntryName);
        }
    }
    return names;
}

// WinINet allocates the texts it returns and leaves them to the caller, so the text is copied and
// the original freed. The pointer must not be used after this call.
std::optional<QString> takeText(LPWSTR text)
{
    if (!text)
        return std::nullopt;
    QString value = QString::fromWCharArray(text);
    GlobalFree(text);
    return value;
}

// Asks for all four options in one call. The results come back in the same array, so the indexes
// read below must match the order set here. None when WinINet refuses.
std::optional<ConnectionOptions> query(const QString &connection)
{
    INTERNET_PER_CONN_OPTIONW options[4] = {};
    options[0].dwOption = INTERNET_PER_CONN_FLAGS;
    options[1].dwOption = INTERNET_PER_CONN_PROXY_SERVER;
    options[2].dwOption = INTERNET_PER_CONN_PROXY_BYPASS;
    options[3].dwOption = INTERNET_PER_CONN_AUTOCONFIG_URL;
    std::wstring name = connection.toStdWString();
    INTERNET_PER_CONN_OPTION_LISTW list{};
    list.dwSize = sizeof(list);
    // WinINet takes a null name for the LAN settings, so the empty name from connections() becomes
    // null.
    list.pszConnection = connection.isEmpty() ? nullptr : name.data();
    list.dwOptionCount = 4;
    list.pOptions = options;
    DWORD size = sizeof(list);
    if (!InternetQueryOptionW(nullptr, INTERNET_OPTION_PER_CONNECTION_OPTION, &list, &size))
        return std::nullopt;
    ConnectionOptions result;
    result.flags = options[0].Value.dwValue;
    result.server = takeText(options[1].Value.pszValue);
    result.bypass = takeText(options[2].Value.pszValue);
    result.autoConfigUrl = takeText(options[3].Value.pszValue);
    return result;
}

// Writes all four options at once. An unset text is written as null, not skipped, so a caller that
// wants to keep an option has to pass its current value.
bool apply(const QString &connection, const ConnectionOptions &wanted)
{
    // These strings own the buffers that the option pointers below refer to, so they must stay
    // alive until InternetSetOptionW has returned.
    std::wstring name = connection.toStdWString();
    std::wstring server = wanted.server.value_or(QString()).toStdWString();
    std::wstring bypass = wanted.bypass.value_or(QString()).toStdWString();
    std::wstring autoConfigUrl = wanted.autoConfigUrl.value_or(QString()).toStdWString();
    INTERNET_PER_CONN_OPTIONW options[4] = {};
    options[0].dwOption = INTERNET_PER_CONN_FLAGS;
    options[0].Value.dwValue = wanted.flags;
    options[1].dwOption = INTERNET_PER_CONN_PROXY_SERVER;
    options[1].Value.pszValue = wanted.server ? server.data() : nullptr;
    options[2].dwOption = INTERNET_PER_CONN_PROXY_BYPASS;
    options[2].Value.pszValue = wanted.bypass ? bypass.data() : nullptr;
    options[3].dwOption = INTERNET_PER_CONN_AUTOCONFIG_URL;
    options[3].Value.pszValue = wanted.autoConfigUrl ? autoConfigUrl.data() : nullptr;
    INTERNET_PER_CONN_OPTION_LISTW list{};
    list.dwSize = sizeof(list);
    list.pszConnection = connection.isEmpty() ? nullptr : name.data();
    list.dwOptionCount = 4;
    list.pOptions = options;
    if (InternetSetOptionW(nullptr, INTERNET_OPTION_PER_CONNECTION_OPTION, &list, sizeof(list)))
        return true;
    Logger::error(QStringLiteral("Windows Proxy: WinINet отклонил настройки соединения «%1»: ошибка %2")
                      .arg(connection.isEmpty() ? QStringLiteral("LAN") : connection)
                      .arg(GetLastError()));
    return false;
}

// Tells running programs (browsers among them) to read the settings again.
void notifyChange()
{
    // A failure here is logged but not returned: the settings are already written, and the
    // callers' results speak only of the writes.
    if (!InternetSetOptionW(nullptr, INTERNET_OPTION_SETTINGS_CHANGED, nullptr, 0))
        Logger::warning(QStringLiteral("Windows Proxy: Не удалось уведомить систему: ошибка %1").arg(GetLastError()));
    if (!InternetSetOptionW(nullptr, INTERNET_OPTION_REFRESH, nullptr, 0))
        Logger::warning(QStringLiteral("Windows Proxy: Настройки не обновлены у запущенных программ (ошибка %1); "
                                       "изменения применятся после их перезапуска")
                            .arg(GetLastError()));
}

// Whether a proxy server setting sends web traffic to our HTTP inbound: "http=host:port;..."
// per protocol, or one "host:port" for all (what Wine keeps of the former).
bool isOurServer(const std::optional<QString> &server)
{
    if (!server)
        return false;
    const QString ours = QStringLiteral("127.0.0.1:%1").arg(LocalPorts::http);
    for (const QString &entry : server->split(u';', Qt::SkipEmptyParts)) {
        const QString trimmed = entry.trimmed();
        // An entry without a protocol serves them all, so it settles the answer without looking
        // further.
        if (!trimmed.contains(u'='))
            return trimmed == ours;
        // The "=" belongs to the prefix: it keeps "https=" from matching, and mid(5) then leaves
        // just host and port.
        if (trimmed.startsWith(QLatin1String("http="), Qt::CaseInsensitive))
            return trimmed.mid(5) == ours;
    }
    return false;
}

Json toJson(const std::optional<QString> &text)
{
    return text ? Json(JsonFields::toStd(*text)) : Json(nullptr);
}

// What an earlier version saved from the registry, as WinINet options of the LAN settings.
ConnectionOptions fromRegistryValues(const Json &saved)
{
    // True only for an object whose "data" is the text "1". A missing or malformed value counts as
    // off.
    const auto dword = [&](const char *name) {
        const auto it = saved.find(name);
        if (it == saved.end() || !it->is_object())
            return false;
        return JsonFields::optionalString(*it, "data") == QStringLiteral("1");
    };
    ConnectionOptions options;
    // The flags start at PROXY_TYPE_DIRECT (1), so ProxyEnable gives 1 | 2 = 3, and AutoDetect (8)
    // on top of it gives 11.
    if (dword("ProxyEnable"))
        options.flags |= PROXY_TYPE_PROXY;
    if (dword("AutoDetect"))
        options.flags |= PROXY_TYPE_AUTO_DETECT;
    if (const auto it = saved.find("ProxyServer"); it != saved.end() && it->is_object())
        options.server = JsonFields::optionalString(*it, "data");
    return options;
}
} // namespace

// The "http=" entry is what isOurServer() looks for, so a change of format here has to be matched
// there, or the client will no longer recognise its own settings.
const QString WinInetProxy::proxyServerValue =
    QStringLiteral("http=127.0.0.1:%1;https=127.0.0.1:%1;socks=127.0.0.1:%2").arg(LocalPorts::http).arg(LocalPorts::socks);
const QString WinInetProxy::bypassValue = QStringLiteral(
    "<local>;localhost;127.*;10.*;172.16.*;172.17.*;172.18.*;172.19.*;172.20.*;172.21.*;172.22.*;172.23.*;"
    "172.24.*;172.25.*;172.26.*;172.27.*;172.28.*;172.29.*;172.30.*;172.31.*;192.168.*;[::1]");

QCoro::Task<bool> WinInetProxy::enableHttpAndSocksProxy()
{
    Logger::info(QStringLiteral("Windows Proxy: Включение HTTP+SOCKS прокси (http=127.0.0.1:%1, socks=127.0.0.1:%2)...")
                     .arg(LocalPorts::http)
                     .arg(LocalPorts::socks));
    // No auto-config script and no auto-detection while connected: either would send
    // traffic past the tunnel.
    ConnectionOptions ours;
    ours.flags = PROXY_TYPE_DIRECT | PROXY_TYPE_PROXY;
    ours.server = proxyServerValue;
    ours.bypass = bypassValue;
    bool enabled = true;
    for (const QString &connection : connections()) {
        std::optional<ConnectionOptions> current = query(connection);
        if (current)
            ours.autoConfigUrl = current->autoConfigUrl; // kept, switched off by the flags
        // apply() stands to the left of && so that it still runs after an earlier connection has
        // failed. The loops below use the same order.
        enabled = apply(connection, ours) && enabled;
    }
    notifyChange();
    if (enabled)
        Logger::info(QStringLiteral("Windows Proxy: HTTP+SOCKS прокси успешно включен"));
    co_return enabled;
}

QCoro::Task<bool> WinInetProxy::disableProxy()
{
    co_return disableNow();
}

// Switches off only the connections whose server is the client's. One that cannot be read makes
// the result false, but the others are still handled. With none pointing at the client, nothing is
// written and the result is true.
bool WinInetProxy::disableNow()
{
    Logger::info(QStringLiteral("Windows Proxy: Отключение системного прокси..."));
    bool disabled = true;
    for (const QString &connection : connections()) {
        std::optional<ConnectionOptions> options = query(connection);
        if (!options) {
            disabled = false;
            continue;
        }
        if (!isOurServer(options->server))
            continue; // not ours: left as it is
        // The auto-config URL from query() stays in options and is written back; without its flag
        // it has no effect.
        options->flags = PROXY_TYPE_DIRECT;
        options->server.reset();
        options->bypass.reset();
        disabled = apply(connection, *options) && disabled;
    }
    notifyChange();
    if (disabled)
        Logger::info(QStringLiteral("Windows Proxy: Прокси успешно отключен"));
    return disabled;
}

// Looks at the LAN settings alone. The server text by itself is not enough, since it can remain
// stored while the proxy flag is off, and an auto-config script would take the decision away from
// it.
QCoro::Task<std::optional<bool>> WinInetProxy::isOwnProxyEnabled()
{
    const std::optional<ConnectionOptions> lan = query(QString());
    if (!lan) {
        Logger::error(QStringLiteral("Windows Proxy: Не удалось прочитать текущие настройки прокси: ошибка %1").arg(GetLastError()));
        co_return std::nullopt;
    }
    co_return (lan->flags & PROXY_TYPE_PROXY) && !(lan->flags & PROXY_TYPE_AUTO_PROXY_URL) && isOurServer(lan->server);
}

QCoro::Task<std::optional<Json>> WinInetProxy::saveState()
{
    Json perConnection = Json::object();
    for (const QString &connection : connections()) {
        const std::optional<ConnectionOptions> options = query(connection);
        if (!options) {
            Logger::error(QStringLiteral("Windows Proxy: Не удалось прочитать текущие настройки прокси: ошибка %1")
                              .arg(GetLastError()));
            // One unreadable connection gives up the whole state, so a partial one is never
            // returned as if it were complete.
            co_return std::nullopt;
        }
        // The LAN settings end up under the empty key, which savedConnections() turns back into
        // the empty connection name.
        perConnection[JsonFields::toStd(connection)] = {{"flags", options->flags},
                                                        {"server", toJson(options->server)},
                                                        {"bypass", toJson(options->bypass)},
                                                        {"autoConfigUrl", toJson(options->autoConfigUrl)}};
    }
    co_return Json{{"wininet", std::move(perConnection)}};
}

QCoro::Task<bool> WinInetProxy::restoreState(Json saved)
{
    co_return restoreNow(saved);
}

// Switching off comes first, so that connections missing from the saved state are also taken off
// the client. The restore is tried even when that failed, and with nothing saved only the first
// step counts.
bool WinInetProxy::switchBackNow(const std::optional<Json> &saved)
{
    const bool disabled = disableNow();
    const bool restored = !saved || restoreNow(*saved);
    return disabled && restored;
}

namespace {
// The saved state by connection, from either form (an earlier version's registry values
// are the LAN settings). Throws on a form that does not read.
std::vector<std::pair<QString, ConnectionOptions>> savedConnections(const Json &saved)
{
    std::vector<std::pair<QString, ConnectionOptions>> wanted;
    if (const auto it = saved.find("wininet"); it != saved.end() && it->is_object()) {
        for (const auto &[name, values] : it->items()) {
            ConnectionOptions options;
            // at() throws when the flags are missing, and get() when they are not a number. Both
            // callers catch this before they have written anything.
            options.flags = values.at("flags").get<DWORD>();
            options.server = JsonFields::optionalString(values, "server");
            options.bypass = JsonFields::optionalString(values, "bypass");
            options.autoConfigUrl = JsonFields::optionalString(values, "autoConfigUrl");
            wanted.emplace_back(JsonFields::fromStd(name), options);
        }
    } else if (saved.is_object()) {
        // A saved value that is not an object matches neither form and yields an empty list, not
        // an exception.
        wanted.emplace_back(QString(), fromRegistryValues(saved));
    }
    return wanted;
}

// As the system reads them back: an empty text is no text, and "direct" beside "proxy"
// says nothing more (Wine keeps only one of the two).
bool sameOptions(const ConnectionOptions &a, const ConnectionOptions &b)
{
    const auto text = [](const std::optional<QString> &value) { return value.value_or(QString()); };
    // Saved flags 3 (direct and proxy) read back as 2 (proxy) compare equal, since both reduce to
    // 2. Direct alone stays 1 and so still differs from proxy.
    const auto flags = [](DWORD value) { return (value & PROXY_TYPE_PROXY) ? value & ~DWORD(PROXY_TYPE_DIRECT) : value; };
    return flags(a.flags) == flags(b.flags) && text(a.server) == text(b.server) && text(a.bypass) == text(b.bypass)
        && text(a.autoConfigUrl) == text(b.autoConfigUrl);
}
} // namespace

QCoro::Task<bool> WinInetProxy::switchBack(std::optional<Json> saved)
{
    std::vector<std::pair<QString, ConnectionOptions>> wanted;
    // The saved state is read in full before the first write, so a damaged one leaves every
    // connection untouched.
    try {
        if (saved)
            wanted = savedConnections(*saved);
    } catch (const std::exception &e) {
        Logger::error(QStringLiteral("Windows Proxy: Сохранённые настройки прокси повреждены: ") + QString::fromUtf8(e.what()));
        co_return false;
    }
    // Connection by connection: only one that still points at the client is switched
    // back (to its saved options where there are some, else off) and read back; one the
    // user changed keeps its options, one added since is only switched off, one gone is
    // left out.
    bool confirmed = true;
    bool changed = false;
    for (const QString &connection : connections()) {
        const std::optional<ConnectionOptions> current = query(connection);
        if (!current) {
            confirmed = false;
            continue;
        }
        // Connections that do not point at the client do not affect the result. If none does, the
        // result is true with nothing written, so a repeated call does no harm.
        if (!isOurServer(current->server))
            continue;
        changed = true;
        const auto found = std::find_if(wanted.begin(), wanted.end(),
                                        [&connection](const auto &entry) { return entry.first == connection; });
        ConnectionOptions back;
        if (found != wanted.end()) {
            back = found->second;
        } else {
            // Starting from the current options keeps the auto-config URL, which apply() would
            // otherwise clear.
            back = *current;
            back.flags = PROXY_TYPE_DIRECT;
            back.server.reset();
            back.bypass.reset();
        }
        if (!apply(connection, back)) {
            confirmed = false;
            continue;
        }
        const std::optional<ConnectionOptions> now = query(connection);
        // A successful write is not taken as proof. Saved options must read back the same; without
        // saved ones it is enough that the server is no longer the client's. Testing now first
        // keeps an unreadable connection from being dereferenced.
        confirmed = confirmed && now
            && (found != wanted.end() ? sameOptions(*now, back) : !isOurServer(now->server));
    }
    if (changed)
        notifyChange();
    if (changed && confirmed)
        Logger::info(QStringLiteral("Windows Proxy: Прежние настройки прокси восстановлены"));
    co_return confirmed;
}

// Writes every saved connection without checking where it points now and without reading it back,
// unlike switchBack(). An empty list counts as restored.
bool WinInetProxy::restoreNow(const Json &saved)
{
    std::vector<std::pair<QString, ConnectionOptions>> wanted;
    try {
        wanted = savedConnections(saved);
    } catch (const std::exception &e) {
        Logger::error(QStringLiteral("Windows Proxy: Сохранённые настройки прокси повреждены: ") + QString::fromUtf8(e.what()));
        return false;
    }
    Logger::info(QStringLiteral("Windows Proxy: Восстановление прежних настроек прокси..."));
    bool restored = true;
    for (const auto &[connection, options] : wanted)
        restored = apply(connection, options) && restored;
    notifyChange();
    if (restored)
        Logger::info(QStringLiteral("Windows Proxy: Прежние настройки прокси восстановлены"));
    return restored;
}

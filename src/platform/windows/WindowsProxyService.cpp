/*
 * Points the user's system proxy at the client's local ports and back, by running `reg` and
 * reading the text it prints. Enabling and disabling write the registry values first and then run
 * a PowerShell script that makes WinINet reload them. saveState() turns the earlier values into
 * JSON and restoreState() writes them back; it counts on disableProxy() having run before it,
 * because it skips values that are right by then. A CommandError from the runner is caught and
 * logged here and does not reach the caller.
 */
#include "platform/windows/WindowsProxyService.h"

#include <QRegularExpression>

#include "models/LocalPorts.h"
#include "utils/JsonFields.h"
#include "utils/Logger.h"

namespace {
// Read by saveState() and written by restoreState() in this order. The names are also the JSON
// keys, so after a rename the value in an older saved state would be passed over.
const QStringList savedValueNames = {"ProxyEnable", "ProxyServer", "AutoDetect"};
} // namespace

const QString WindowsProxyService::registryKey =
    QStringLiteral("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");
// The first arg() fills both places of %1, the second fills %2. isOwnProxyEnabled() compares the
// registry with this exact text, so a change of format makes a proxy set earlier look foreign.
const QString WindowsProxyService::proxyServerValue =
    QStringLiteral("http=127.0.0.1:%1;https=127.0.0.1:%1;socks=127.0.0.1:%2").arg(LocalPorts::http).arg(LocalPorts::socks);

// InternetSetOption(NULL, INTERNET_OPTION_SETTINGS_CHANGED = 39, ...), then
// INTERNET_OPTION_REFRESH = 37.
const QString WindowsProxyService::notifyScript = QStringLiteral(
    "$signature = '[DllImport(\"wininet.dll\", SetLastError = true)] "
    "public static extern bool InternetSetOption(IntPtr hInternet, int dwOption, IntPtr lpBuffer, int dwBufferLength);'; "
    "$wininet = Add-Type -MemberDefinition $signature -Name WinINet -Namespace VexloraProxy -PassThru; "
    "$wininet::InternetSetOption([IntPtr]::Zero, 39, [IntPtr]::Zero, 0) | Out-Null; "
    "$wininet::InternetSetOption([IntPtr]::Zero, 37, [IntPtr]::Zero, 0) | Out-Null");

// A non-zero exit code comes back as an ordinary result: each caller decides whether it matters.
QCoro::Task<CommandResult> WindowsProxyService::reg(QStringList arguments)
{
    co_return co_await _runner.run(QStringLiteral("reg"), std::move(arguments));
}

QCoro::Task<bool> WindowsProxyService::enableHttpAndSocksProxy()
{
    try {
        Logger::info(QStringLiteral("Windows Proxy: Включение HTTP+SOCKS прокси (http=127.0.0.1:%1, socks=127.0.0.1:%2)...")
                         .arg(LocalPorts::http)
                         .arg(LocalPorts::socks));
        // With /f an existing value is overwritten without a question; otherwise reg would wait
        // for an answer.
        const CommandResult enable = co_await reg({"add", registryKey, "/v", "ProxyEnable", "/t", "REG_DWORD", "/d", "1", "/f"});
        if (enable.exitCode != 0) {
            Logger::error(QStringLiteral("Windows Proxy: Ошибка включения прокси: ") + enable.standardError);
            co_return false;
        }
        const CommandResult server =
            co_await reg({"add", registryKey, "/v", "ProxyServer", "/t", "REG_SZ", "/d", proxyServerValue, "/f"});
        if (server.exitCode != 0) {
            Logger::error(QStringLiteral("Windows Proxy: Ошибка установки сервера: ") + server.standardError);
            co_return false;
        }
        // The result is not looked at: enabling goes on even if automatic detection could not be
        // turned off.
        co_await reg({"add", registryKey, "/v", "AutoDetect", "/t", "REG_DWORD", "/d", "0", "/f"});

        // Read back for the log only; a difference does not change the result.
        const bool enabled = co_await isProxyEnabled();
        const std::optional<QString> current = co_await getCurrentProxy();
        Logger::info(QStringLiteral("Windows Proxy: ProxyServer (запрошено): \"") + proxyServerValue + u'"');
        Logger::info(QStringLiteral("Windows Proxy: ProxyEnable=") + (enabled ? QStringLiteral("true") : QStringLiteral("false"))
                     + QStringLiteral(", ProxyServer (в реестре): \"") + current.value_or(QStringLiteral("<null>")) + u'"');
        // Runs after the last write, so that programs which reload now find the complete settings.
        co_await _notifyProxyChange();
        Logger::info(QStringLiteral("Windows Proxy: HTTP+SOCKS прокси успешно включен"));
        co_return true;
    } catch (const CommandError &e) {
        Logger::error(QStringLiteral("Windows Proxy: Исключение при включении HTTP+SOCKS прокси: ") + e.message());
        co_return false;
    }
}

QCoro::Task<bool> WindowsProxyService::disableProxy()
{
    try {
        Logger::info(QStringLiteral("Windows Proxy: Отключение системного прокси..."));
        // Switching off comes before the server text is deleted: if it fails, the method stops
        // with the text still in place, and the enabled proxy keeps its address.
        const CommandResult disable = co_await reg({"add", registryKey, "/v", "ProxyEnable", "/t", "REG_DWORD", "/d", "0", "/f"});
        if (disable.exitCode != 0) {
            Logger::error(QStringLiteral("Windows Proxy: Ошибка отключения прокси: ") + disable.standardError);
            co_return false;
        }
        // The exit code is ignored, as reg also reports failure when there is no such value to
        // delete.
        co_await reg({"delete", registryKey, "/v", "ProxyServer", "/f"});
        co_await _notifyProxyChange();
        Logger::info(QStringLiteral("Windows Proxy: Прокси успешно отключен"));
        co_return true;
    } catch (const CommandError &e) {
        Logger::error(QStringLiteral("Windows Proxy: Исключение при отключении прокси: ") + e.message());
        co_return false;
    }
}

QCoro::Task<bool> WindowsProxyService::isProxyEnabled()
{
    try {
        const CommandResult query = co_await reg({"query", registryKey, "/v", "ProxyEnable"});
        if (query.exitCode != 0)
            co_return false;
        // reg prints a DWORD of 1 as 0x1 and a zero as 0x0; the second test accepts a decimal 1.
        co_return query.standardOutput.contains(QLatin1String("0x1"))
            || query.standardOutput.contains(QLatin1String("REG_DWORD    1"));
    } catch (const CommandError &e) {
        Logger::error(QStringLiteral("Windows Proxy: Ошибка проверки состояния: ") + e.message());
        co_return false;
    }
}

QCoro::Task<std::optional<QString>> WindowsProxyService::getCurrentProxy()
{
    try {
        const CommandResult query = co_await reg({"query", registryKey, "/v", "ProxyServer"});
        if (query.exitCode != 0)
            co_return std::nullopt;
        // The dot does not match a line feed, so the capture ends with the line, and trimmed()
        // takes off the carriage return: "ProxyServer    REG_SZ    host:8080" gives "host:8080".
        static const QRegularExpression pattern(QStringLiteral("ProxyServer\\s+REG_SZ\\s+(.+)"));
        const QRegularExpressionMatch match = pattern.match(query.standardOutput);
        if (!match.hasMatch())
            co_return std::nullopt;
        co_return match.captured(1).trimmed();
    } catch (const CommandError &e) {
        Logger::error(QStringLiteral("Windows Proxy: Ошибка получения адреса прокси: ") + e.message());
        co_return std::nullopt;
    }
}

QCoro::Task<bool> WindowsProxyService::isOwnProxyEnabled()
{
    const bool enabled = co_await isProxyEnabled();
    if (!enabled)
        co_return false;
    const std::optional<QString> current = co_await getCurrentProxy();
    // The whole text has to match, so a proxy set by the user or another program is not taken for
    // the client's; a missing value compares unequal as well.
    co_return current == proxyServerValue;
}

QCoro::Task<> WindowsProxyService::_notifyProxyChange()
{
    try {
        // The script's exit code is not looked at, and a CommandError ends in a warning, so
        // enabling and disabling succeed even when the notice fails.
        co_await _runner.run(QStringLiteral("powershell"), {QStringLiteral("-Command"), notifyScript});
        Logger::info(QStringLiteral("Windows Proxy: Система уведомлена об изменениях"));
    } catch (const CommandError &e) {
        Logger::warning(QStringLiteral("Windows Proxy: Не удалось уведомить систему: ") + e.message()
                        + QStringLiteral(" (изменения применятся после перезапуска приложений)"));
    }
}

// A CommandError gives no state at all instead of a partial one, in which the values not yet read
// would look to restoreState() as if they had never existed.
QCoro::Task<std::optional<Json>> WindowsProxyService::saveState()
{
    // A value line of `reg query`: "    ProxyServer    REG_SZ    host:port".
    static const QRegularExpression valueLine(QStringLiteral("^\\s*(\\S+)\\s+(REG_[A-Z_]+)[ \\t]*(.*)$"),
                                              QRegularExpression::MultilineOption);
    try {
        Json saved = Json::object();
        for (const QString &name : savedValueNames) {
            const CommandResult query = co_await reg({"query", registryKey, "/v", name});
            Json value = nullptr; // a failed query: the value does not exist
            // The output also has a line with the key's path, so only a line with the requested
            // name counts. A failed query is replaced by empty text, which has no match and leaves
            // the value null.
            for (auto it = valueLine.globalMatch(query.exitCode == 0 ? query.standardOutput : QString()); it.hasNext();) {
                const QRegularExpressionMatch match = it.next();
                if (match.captured(1) != name)
                    continue;
                const QString type = match.captured(2);
                QString data = match.captured(3).trimmed();
                if (type == u"REG_DWORD") {
                    bool ok = false;
                    // Base 0 lets the prefix choose the base: 0x1 is stored as "1" and 0x0 as "0",
                    // the form that restoreState() compares with.
                    const uint number = data.toUInt(&ok, 0); // reg prints DWORDs as 0x...
                    if (!ok)
                        continue;
                    data = QString::number(number);
                }
                value = {{"type", JsonFields::toStd(type)}, {"data", JsonFields::toStd(data)}};
            }
            saved[JsonFields::toStd(name)] = std::move(value);
        }
        co_return saved;
    } catch (const CommandError &e) {
        Logger::error(QStringLiteral("Windows Proxy: Не удалось прочитать текущие настройки прокси: ") + e.message());
        co_return std::nullopt;
    }
}

// Goes through all saved entries before the first write, so that damaged JSON returns false with
// the registry untouched. For example, ProxyEnable "1", ProxyServer "host:8080" and AutoDetect "0"
// lead to two writes: the zero is already in place, while the server is written whatever its text,
// since disableProxy() deleted it.
QCoro::Task<bool> WindowsProxyService::restoreState(Json saved)
{
    QList<QStringList> writes;
    try {
        for (const QString &name : savedValueNames) {
            const auto it = saved.find(JsonFields::toStd(name));
            if (it == saved.end() || !it->is_object())
                continue; // did not exist before: disableProxy() already did what is needed
            const QString type = JsonFields::requiredString(*it, "type");
            const QString data = JsonFields::requiredString(*it, "data");
            // An entry of another type is skipped and does not make the restoring fail.
            if (type != u"REG_DWORD" && type != u"REG_SZ" && type != u"REG_EXPAND_SZ")
                continue;
            // disableProxy() leaves ProxyEnable at 0, and enabling left AutoDetect at 0.
            if (name != u"ProxyServer" && data == u"0")
                continue;
            writes << QStringList{"add", registryKey, "/v", name, "/t", type, "/d", data, "/f"};
        }
    } catch (const std::exception &e) {
        Logger::error(QStringLiteral("Windows Proxy: Сохранённые настройки прокси повреждены: ") + QString::fromUtf8(e.what()));
        co_return false;
    }
    // Nothing differs from what disableProxy() left, so no command runs and no notice is sent.
    if (writes.isEmpty())
        co_return true;
    try {
        Logger::info(QStringLiteral("Windows Proxy: Восстановление прежних настроек прокси..."));
        bool restored = true;
        // A non-zero exit code is remembered and the loop goes on, so that the other values still
        // come back. A CommandError leaves the loop at once, and the notice is not sent.
        for (const QStringList &write : writes) {
            const CommandResult result = co_await reg(write);
            if (result.exitCode != 0) {
                // Index 3 is the value's name in the argument list built above: add, key, /v,
                // name.
                Logger::error(QStringLiteral("Windows Proxy: Ошибка восстановления ") + write[3] + QStringLiteral(": ")
                              + result.standardError);
                restored = false;
            }
        }
        co_await _notifyProxyChange();
        if (restored)
            Logger::info(QStringLiteral("Windows Proxy: Прежние настройки прокси восстановлены"));
        co_return restored;
    } catch (const CommandError &e) {
        Logger::error(QStringLiteral("Windows Proxy: Исключение при восстановлении прокси: ") + e.message());
        co_return false;
    }
}

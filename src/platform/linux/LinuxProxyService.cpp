#include "platform/linux/LinuxProxyService.h"

#include <QStandardPaths>

#include "utils/Logger.h"

namespace {
const QString schema = QStringLiteral("org.gnome.system.proxy");


QString findTool(std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}
} // namespace

LinuxProxyService::LinuxProxyService(CommandRunner &runner)
    : LinuxProxyService(runner, qEnvironmentVariable("XDG_CURRENT_DESKTOP"), findTool({"gsettings"}),
                        findTool({"kwriteconfig6", "kwriteconfig5"}))
{
}

QStringList LinuxProxyService::gset(const QString &schemaName, const char *key, const QString &value) const
{
    return {_gsettings, QStringLiteral("set"), schemaName, QString::fromLatin1(key), value};
}

bool LinuxProxyService::isPlasma() const
{
    return _desktop.split(u':').contains(QStringLiteral("KDE"), Qt::CaseInsensitive) && !_kwriteconfig.isEmpty();
}

QList<QStringList> LinuxProxyService::kdeCommands(bool enable) const
{
    const auto write = [&](const char *key, const QString &value) {
        return QStringList{_kwriteconfig, QStringLiteral("--file"), QStringLiteral("kioslaverc"), QStringLiteral("--group"),
                           QStringLiteral("Proxy Settings"), QStringLiteral("--key"), QString::fromLatin1(key), value};
    };
    QList<QStringList> commands;
    if (enable) {
        commands << write("httpProxy", QStringLiteral("http://127.0.0.1 10809"))
                 << write("httpsProxy", QStringLiteral("http://127.0.0.1 10809"))
                 << write("socksProxy", QStringLiteral("socks://127.0.0.1 10808"));
    }
    commands << write("ProxyType", enable ? QStringLiteral("1") : QStringLiteral("0"));
    // Running KIO workers reread their proxy settings on this signal.
    commands << QStringList{QStringLiteral("dbus-send"), QStringLiteral("--type=signal"), QStringLiteral("/KIO/Scheduler"),
                            QStringLiteral("org.kde.KIO.Scheduler.reparseSlaveConfiguration"), QStringLiteral("string:")};
    return commands;
}

QCoro::Task<bool> LinuxProxyService::runAll(QList<QStringList> commands, QString failureMessage)
{
    if (commands.isEmpty()) {
        Logger::error(failureMessage + QStringLiteral("no supported desktop proxy settings (gsettings, kwriteconfig)"));
        co_return false;
    }
    for (const QStringList &command : commands) {
        try {
            const CommandResult result = co_await _runner.run(command.first(), command.mid(1));
            if (result.exitCode != 0) {
                Logger::error(failureMessage + result.standardError.trimmed());
                co_return false;
            }
        } catch (const CommandError &e) {
            Logger::error(failureMessage + e.message());
            co_return false;
        }
    }
    co_return true;
}

QCoro::Task<bool> LinuxProxyService::enableHttpAndSocksProxy()
{
    Logger::info(QStringLiteral("System proxy: enabling HTTP+SOCKS proxy (http=127.0.0.1:10809, socks=127.0.0.1:10808)..."));
    const QString host = QStringLiteral("'127.0.0.1'");
    QList<QStringList> commands;
    if (!_gsettings.isEmpty()) {
        commands = {
            gset(schema + ".http", "host", host),  gset(schema + ".http", "port", QStringLiteral("10809")),
            gset(schema + ".https", "host", host), gset(schema + ".https", "port", QStringLiteral("10809")),
            gset(schema + ".socks", "host", host), gset(schema + ".socks", "port", QStringLiteral("10808")),
            gset(schema, "mode", QStringLiteral("'manual'")),
        };
    }
    if (isPlasma())
        commands += kdeCommands(true);
    const bool enabled = co_await runAll(std::move(commands), QStringLiteral("System proxy: failed to enable the proxy: "));
    if (enabled)
        Logger::info(QStringLiteral("System proxy: HTTP+SOCKS proxy enabled"));
    co_return enabled;
}

QCoro::Task<bool> LinuxProxyService::disableProxy()
{
    Logger::info(QStringLiteral("System proxy: disabling the system proxy..."));
    QList<QStringList> commands;
    if (!_gsettings.isEmpty())
        commands << gset(schema, "mode", QStringLiteral("'none'"));
    if (isPlasma())
        commands += kdeCommands(false);
    const bool disabled = co_await runAll(std::move(commands), QStringLiteral("System proxy: failed to disable the proxy: "));
    if (disabled)
        Logger::info(QStringLiteral("System proxy: proxy disabled"));
    co_return disabled;
}

QCoro::Task<bool> LinuxProxyService::isOwnProxyEnabled()
{
    // GNOME's settings when the tool is there (the client writes them on every desktop),
    // else Plasma's kioslaverc.
    QList<std::pair<QStringList, QString>> expected; // command, its expected output
    if (!_gsettings.isEmpty()) {
        const auto get = [&](const QString &schemaName, const char *key) {
            return QStringList{_gsettings, QStringLiteral("get"), schemaName, QString::fromLatin1(key)};
        };
        expected = {
            {get(schema, "mode"), QStringLiteral("'manual'")},
            {get(schema + ".http", "host"), QStringLiteral("'127.0.0.1'")},
            {get(schema + ".http", "port"), QStringLiteral("10809")},
            {get(schema + ".socks", "host"), QStringLiteral("'127.0.0.1'")},
            {get(schema + ".socks", "port"), QStringLiteral("10808")},
        };
    } else if (isPlasma()) {
        // kreadconfig ships beside kwriteconfig.
        QString kreadconfig = _kwriteconfig;
        kreadconfig.replace(QStringLiteral("kwriteconfig"), QStringLiteral("kreadconfig"));
        const auto read = [&](const char *key) {
            return QStringList{kreadconfig, QStringLiteral("--file"), QStringLiteral("kioslaverc"), QStringLiteral("--group"),
                               QStringLiteral("Proxy Settings"), QStringLiteral("--key"), QString::fromLatin1(key)};
        };
        expected = {
            {read("ProxyType"), QStringLiteral("1")},
            {read("httpProxy"), QStringLiteral("http://127.0.0.1 10809")},
            {read("socksProxy"), QStringLiteral("socks://127.0.0.1 10808")},
        };
    }
    if (expected.isEmpty())
        co_return false;
    try {
        for (const auto &[command, value] : expected) {
            const CommandResult result = co_await _runner.run(command.first(), command.mid(1));
            if (result.exitCode != 0 || result.standardOutput.trimmed() != value)
                co_return false;
        }
    } catch (const CommandError &e) {
        Logger::error(QStringLiteral("System proxy: cannot read the proxy settings: ") + e.message());
        co_return false;
    }
    co_return true;
}

/*
 * Points the desktop's proxy settings at the client's local HTTP and SOCKS ports and later puts
 * the user's own settings back. GNOME's settings go through GnomeProxySettings, Plasma's
 * kioslaverc through the kwriteconfig and kreadconfig tools. Most changes are gathered as a list
 * of GNOME values and a list of commands, which writeAll applies in order before KIO is told to
 * reread its file. saveState records what is set at that moment, so it belongs before
 * enableHttpAndSocksProxy. switchBack touches only desktops that still point at the client;
 * restoreState and switchBackNow write without that check.
 */
#include "platform/linux/LinuxProxyService.h"

#include <QHash>
#include <QProcess>
#include <QStandardPaths>

#include "models/LocalPorts.h"
#include "utils/JsonFields.h"
#include "utils/Logger.h"

namespace {
// Plasma's way of writing a proxy: scheme and host, a space, the port.
QString kdeHttpValue()
{
    return QStringLiteral("http://127.0.0.1 ") + LocalPorts::text(LocalPorts::http);
}

QString kdeSocksValue()
{
    return QStringLiteral("socks://127.0.0.1 ") + LocalPorts::text(LocalPorts::socks);
}

const QString &schema = GnomeProxySettings::schema;
const QString kdeGroup = QStringLiteral("Proxy Settings");

// Every GNOME setting that switching on changes; the mode comes last, so that restoring
// in this order never points the desktop at half-restored servers.
const QList<std::pair<QString, QString>> &gnomeKeys()
{
    // gnomeState saves in this order and restoreWrites replays in it, whatever order the saved
    // array has.
    static const QList<std::pair<QString, QString>> keys = {
        {schema + ".http", "host"},  {schema + ".http", "port"},  {schema + ".https", "host"},
        {schema + ".https", "port"}, {schema + ".socks", "host"}, {schema + ".socks", "port"},
        {schema, "mode"},
    };
    return keys;
}

// ProxyType stands last for the same reason as GNOME's mode: the addresses are in place before the
// setting that puts them to use.
const QStringList kdeKeys = {"httpProxy", "httpsProxy", "socksProxy", "ProxyType"};

QString findTool(std::initializer_list<const char *> names)
{
    // The first name found wins, so with both kwriteconfig6 and kwriteconfig5 installed the former
    // is used. An empty result makes isPlasma answer false.
    for (const char *name : names) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}
} // namespace

LinuxProxyService::LinuxProxyService(CommandRunner &runner, QString desktop, bool gnome, QString kwriteconfig)
    : _runner(runner)
    , _desktop(std::move(desktop))
    , _gnome(gnome)
    , _kwriteconfig(std::move(kwriteconfig))
{
    // The reading tool is taken from the same directory and version: /usr/bin/kwriteconfig6 gives
    // /usr/bin/kreadconfig6. An empty path stays empty.
    _kreadconfig = _kwriteconfig;
    _kreadconfig.replace(QStringLiteral("kwriteconfig"), QStringLiteral("kreadconfig"));
}

// The desktop, GNOME's availability and the tool are looked up once, here; everything later relies
// on the stored answers.
LinuxProxyService::LinuxProxyService(CommandRunner &runner)
    : LinuxProxyService(runner, qEnvironmentVariable("XDG_CURRENT_DESKTOP"), GnomeProxySettings::available(),
                        findTool({"kwriteconfig6", "kwriteconfig5"}))
{
}

bool LinuxProxyService::isPlasma() const
{
    // XDG_CURRENT_DESKTOP is a colon-separated list, so whole entries are compared: "KDE" matches
    // in any case, "ubuntu:GNOME" does not. A KDE session without the writing tool counts as no
    // Plasma, since nothing could be changed there.
    return _desktop.split(u':').contains(QStringLiteral("KDE"), Qt::CaseInsensitive) && !_kwriteconfig.isEmpty();
}

QStringList LinuxProxyService::kdeWrite(const QString &key, const QString &value) const
{
    // Only builds the command, program first and arguments after; callers split it with first()
    // and mid(1). As a separate list entry, the space in the group name or in a proxy value needs
    // no quoting.
    return {_kwriteconfig, QStringLiteral("--file"), QStringLiteral("kioslaverc"), QStringLiteral("--group"), kdeGroup,
            QStringLiteral("--key"), key, value};
}

QStringList LinuxProxyService::kdeRead(const QString &key) const
{
    return {_kreadconfig, QStringLiteral("--file"), QStringLiteral("kioslaverc"), QStringLiteral("--group"), kdeGroup,
            QStringLiteral("--key"), key};
}

QCoro::Task<> LinuxProxyService::reloadKio()
{
    // Running KDE programs hold the configuration they have loaded, hence the signal. A failure is
    // only logged: the file is already written by then, and the caller's result does not depend on
    // this step.
    try {
        const CommandResult result = co_await _runner.run(
            QStringLiteral("dbus-send"), {QStringLiteral("--type=signal"), QStringLiteral("/KIO/Scheduler"),
                                          QStringLiteral("org.kde.KIO.Scheduler.reparseSlaveConfiguration"),
                                          QStringLiteral("string:")});
        if (result.exitCode != 0)
            Logger::warning(QStringLiteral("System proxy: KIO was not told of the change: ") + result.standardError.trimmed());
    } catch (const CommandError &e) {
        Logger::warning(QStringLiteral("System proxy: KIO was not told of the change: ") + e.message());
    }
}

QHash<QString, QString> LinuxProxyService::gnomeValues() const
{
    QString error;
    std::optional<QHash<QString, QString>> values = GnomeProxySettings::read(error);
    // Thrown, so that gnomeIsOurs and gnomeState handle a failed read in the same catch as their
    // other errors. The hash is keyed by schema, a space and the key.
    if (!values)
        throw CommandError(error);
    return *std::move(values);
}

QCoro::Task<bool> LinuxProxyService::writeAll(QList<GnomeProxySettings::Value> gnome, QList<QStringList> commands,
                                              QString failureMessage)
{
    // Only enabling and disabling can arrive with both lists empty, on a desktop with neither
    // backend; switchBack and restoreState return earlier when there is nothing to write.
    if (gnome.isEmpty() && commands.isEmpty()) {
        Logger::error(failureMessage + QStringLiteral("no supported desktop proxy settings (GNOME's schema, kwriteconfig)"));
        co_return false;
    }
    QString error;
    // GNOME goes first, then the commands one by one. The first failure ends the run and nothing
    // is rolled back, so false can also mean that part of the settings was written.
    if (!gnome.isEmpty() && !GnomeProxySettings::write(gnome, error)) {
        Logger::error(failureMessage + error);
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
    Logger::info(QStringLiteral("System proxy: enabling HTTP+SOCKS proxy (http=127.0.0.1:%1, socks=127.0.0.1:%2)...")
                     .arg(LocalPorts::http)
                     .arg(LocalPorts::socks));
    // GNOME values are in GVariant text form: strings carry their own single quotes, numbers such
    // as the ports stand bare. gnomeIsOurs compares against the same form, quotes included.
    const QString host = QStringLiteral("'127.0.0.1'");
    QList<GnomeProxySettings::Value> gnome;
    if (_gnome) {
        // HTTPS traffic uses the HTTP port as well, since an HTTP proxy tunnels it. The mode is
        // the last entry, after the servers it switches on.
        gnome = {
            {schema + ".http", "host", host},  {schema + ".http", "port", LocalPorts::text(LocalPorts::http)},
            {schema + ".https", "host", host}, {schema + ".https", "port", LocalPorts::text(LocalPorts::http)},
            {schema + ".socks", "host", host}, {schema + ".socks", "port", LocalPorts::text(LocalPorts::socks)},
            {schema, "mode", QStringLiteral("'manual'")},
        };
    }
    QList<QStringList> commands;
    if (isPlasma()) {
        commands << kdeWrite("httpProxy", kdeHttpValue()) << kdeWrite("httpsProxy", kdeHttpValue())
                 << kdeWrite("socksProxy", kdeSocksValue())
                 << kdeWrite("ProxyType", QStringLiteral("1"));
    }
    const bool enabled = co_await writeAll(std::move(gnome), std::move(commands),
                                           QStringLiteral("System proxy: failed to enable the proxy: "));
    if (enabled && isPlasma())
        co_await reloadKio();
    if (enabled)
        Logger::info(QStringLiteral("System proxy: HTTP+SOCKS proxy enabled"));
    co_return enabled;
}

QCoro::Task<bool> LinuxProxyService::disableProxy()
{
    Logger::info(QStringLiteral("System proxy: disabling the system proxy..."));
    QList<GnomeProxySettings::Value> gnome;
    // Only the switch is turned off, here and for Plasma below; hosts and ports stay as they are.
    // gnomeIsOurs and kdeIsOurs then answer false because of the mode or type alone.
    if (_gnome)
        gnome << GnomeProxySettings::Value{schema, "mode", QStringLiteral("'none'")};
    QList<QStringList> commands;
    if (isPlasma())
        commands << kdeWrite("ProxyType", QStringLiteral("0"));
    const bool disabled = co_await writeAll(std::move(gnome), std::move(commands),
                                            QStringLiteral("System proxy: failed to disable the proxy: "));
    if (disabled && isPlasma())
        co_await reloadKio();
    if (disabled)
        Logger::info(QStringLiteral("System proxy: proxy disabled"));
    co_return disabled;
}

std::optional<bool> LinuxProxyService::gnomeIsOurs() const
{
    try {
        const QHash<QString, QString> values = gnomeValues();
        // All five values must match, and a missing one reads as an empty string and so counts as
        // different. false means the settings are someone else's; nullopt means they could not be
        // read, and callers must keep the two apart.
        return values.value(schema + QStringLiteral(" mode")) == u"'manual'"
            && values.value(schema + QStringLiteral(".http host")) == u"'127.0.0.1'"
            && values.value(schema + QStringLiteral(".http port")) == LocalPorts::text(LocalPorts::http)
            && values.value(schema + QStringLiteral(".socks host")) == u"'127.0.0.1'"
            && values.value(schema + QStringLiteral(".socks port")) == LocalPorts::text(LocalPorts::socks);
    } catch (const CommandError &e) {
        Logger::error(QStringLiteral("System proxy: cannot read the proxy settings: ") + e.message());
        return std::nullopt;
    }
}

QCoro::Task<std::optional<bool>> LinuxProxyService::kdeIsOurs()
{
    // ProxyType comes first, so a proxy that is switched off is settled by a single run of the
    // tool.
    const QList<std::pair<QStringList, QString>> expected = {
        {kdeRead("ProxyType"), QStringLiteral("1")},
        {kdeRead("httpProxy"), kdeHttpValue()},
        {kdeRead("socksProxy"), kdeSocksValue()},
    };
    try {
        for (const auto &[command, value] : expected) {
            const CommandResult result = co_await _runner.run(command.first(), command.mid(1));
            if (result.exitCode != 0) {
                Logger::error(QStringLiteral("System proxy: cannot read the proxy settings: ") + result.standardError.trimmed());
                co_return std::nullopt;
            }
            // The tool ends its output with a newline, which has to go before the comparison. The
            // first difference decides, and the remaining keys are not read.
            if (result.standardOutput.trimmed() != value)
                co_return false;
        }
    } catch (const CommandError &e) {
        Logger::error(QStringLiteral("System proxy: cannot read the proxy settings: ") + e.message());
        co_return std::nullopt;
    }
    co_return true;
}

QCoro::Task<std::optional<bool>> LinuxProxyService::isOwnProxyEnabled()
{
    // Ours when any desktop whose settings the client writes points at it.
    bool any = false;
    if (_gnome) {
        const std::optional<bool> gnome = gnomeIsOurs();
        if (!gnome)
            co_return std::nullopt;
        any = *gnome;
    }
    // Plasma is asked only when GNOME has not already said yes, which saves starting the tool. A
    // failed read gives nullopt, not false: the client may well be set there.
    if (!any && isPlasma()) {
        const std::optional<bool> kde = co_await kdeIsOurs();
        if (!kde)
            co_return std::nullopt;
        any = *kde;
    }
    co_return any;
}

std::optional<Json> LinuxProxyService::gnomeState() const
{
    try {
        const QHash<QString, QString> values = gnomeValues();
        Json gnome = Json::array();
        for (const auto &[schemaName, key] : gnomeKeys()) {
            const auto value = values.constFind(schemaName + u' ' + key);
            // One missing key gives up the whole snapshot, by way of the catch below, so that a
            // partial one is not later taken for the user's settings.
            if (value == values.constEnd())
                throw CommandError(QStringLiteral("no value for ") + schemaName + u' ' + key);
            // Each entry names its schema and key, because restoreWrites finds values by name and
            // not by position.
            gnome.push_back({{"schema", JsonFields::toStd(schemaName)},
                             {"key", JsonFields::toStd(key)},
                             {"value", JsonFields::toStd(*value)}});
        }
        return gnome;
    } catch (const CommandError &e) {
        Logger::error(QStringLiteral("System proxy: cannot read the user's proxy settings: ") + e.message());
        return std::nullopt;
    }
}

QCoro::Task<std::optional<Json>> LinuxProxyService::kdeState()
{
    Json kde = Json::object();
    try {
        for (const QString &key : kdeKeys) {
            // One run of the tool for each key; a failed run abandons the whole object, as with
            // GNOME.
            const QStringList command = kdeRead(key);
            const CommandResult result = co_await _runner.run(command.first(), command.mid(1));
            if (result.exitCode != 0)
                throw CommandError(result.standardError.trimmed());
            // kioslaverc cannot tell a missing key from an empty one: both read as "".
            kde[JsonFields::toStd(key)] = JsonFields::toStd(result.standardOutput.trimmed());
        }
    } catch (const CommandError &e) {
        Logger::error(QStringLiteral("System proxy: cannot read the user's proxy settings: ") + e.message());
        co_return std::nullopt;
    }
    co_return kde;
}

QCoro::Task<std::optional<Json>> LinuxProxyService::saveState()
{
    // The result has the form {"gnome": [...], "kde": {...}}, with a part left out when its
    // desktop is not in use and {} when neither is. If a desktop in use cannot be read the answer
    // is nullopt, never the other half alone.
    Json saved = Json::object();
    if (_gnome) {
        std::optional<Json> gnome = gnomeState();
        if (!gnome)
            co_return std::nullopt;
        saved["gnome"] = std::move(*gnome);
    }
    if (isPlasma()) {
        std::optional<Json> kde = co_await kdeState();
        if (!kde)
            co_return std::nullopt;
        saved["kde"] = std::move(*kde);
    }
    co_return saved;
}

QCoro::Task<bool> LinuxProxyService::switchBack(std::optional<Json> saved)
{
    // Which desktops still point at the client: only those are ours to switch back.
    std::optional<bool> gnome;
    // Three states matter for both: empty for a desktop not in use, false for settings changed by
    // someone else, true for settings that still point at the client.
    std::optional<bool> kde;
    // The condition tests whether the optional holds a value, not whether that value is true:
    // false goes on, nullopt returns. Nothing has been written yet at this point.
    if (_gnome && !(gnome = gnomeIsOurs()))
        co_return false;
    if (isPlasma() && !(kde = co_await kdeIsOurs()))
        co_return false;
    const bool gnomeOurs = gnome.value_or(false);
    const bool kdeOurs = kde.value_or(false);
    if (gnome && !*gnome)
        Logger::info(QStringLiteral("System proxy: GNOME's proxy settings were changed while connected; they stay"));
    if (kde && !*kde)
        Logger::info(QStringLiteral("System proxy: Plasma's proxy settings were changed while connected; they stay"));
    if (saved) {
        for (const char *part : {"gnome", "kde"}) {
            const bool inUse = QLatin1String(part) == QLatin1String("gnome") ? _gnome : isPlasma();
            if (saved->contains(part) && !inUse)
                Logger::info(QStringLiteral("System proxy: the saved %1 settings are of a desktop not in use now; "
                                            "left as they are").arg(QLatin1String(part)));
        }
    }
    // Nothing left to undo counts as success, whether the settings were changed meanwhile or no
    // supported desktop is in use.
    if (!gnomeOurs && !kdeOurs)
        co_return true;

    QList<GnomeProxySettings::Value> gnomeWrites;
    QList<QStringList> commands;
    // Switching off comes before any saved values. For Plasma with a full saved state the commands
    // run as ProxyType 0, httpProxy, httpsProxy, socksProxy, then the saved ProxyType, so the
    // proxy is off while its addresses change. Without saved values, off is the final state.
    if (gnomeOurs)
        gnomeWrites << GnomeProxySettings::Value{schema, "mode", QStringLiteral("'none'")};
    if (kdeOurs)
        commands << kdeWrite("ProxyType", QStringLiteral("0"));
    Json back = Json::object(); // what each desktop switched back must read as
    if (saved) {
        // Narrows the saved state to desktops still ours. If both were saved but GNOME was changed
        // meanwhile, only "kde" is passed on and GNOME's new settings are not overwritten.
        Json only = Json::object();
        if (gnomeOurs && saved->contains("gnome"))
            only["gnome"] = saved->at("gnome");
        if (kdeOurs && saved->contains("kde"))
            only["kde"] = saved->at("kde");
        try {
            QList<GnomeProxySettings::Value> restoredGnome;
            QList<QStringList> restoredKde;
            // Saved data of an unexpected shape makes the JSON access throw. That happens before
            // writeAll, so the desktop is still unchanged when false is returned.
            restoreWrites(only, restoredGnome, restoredKde);
            gnomeWrites << restoredGnome;
            commands << restoredKde;
        } catch (const std::exception &e) {
            Logger::error(QStringLiteral("System proxy: the saved proxy settings are unreadable: ") + QString::fromUtf8(e.what()));
            co_return false;
        }
        back = std::move(only);
    }
    Logger::info(QStringLiteral("System proxy: switching the proxy back..."));
    const bool written = co_await writeAll(std::move(gnomeWrites), std::move(commands),
                                           QStringLiteral("System proxy: failed to switch the proxy back: "));
    // Done even when writing failed, because some of the commands may already have changed
    // kioslaverc.
    if (kdeOurs)
        co_await reloadKio();
    if (!written)
        co_return false;
    // Read back: what was put back is as saved, and a desktop without saved values no
    // longer points at the client.
    bool confirmed = true;
    // A failed read gives nullopt, which equals neither the saved value nor false, so settings
    // that cannot be read back are not confirmed. Once GNOME fails the check, Plasma is not read.
    if (gnomeOurs) {
        if (back.contains("gnome"))
            confirmed = confirmed && gnomeState() == std::optional<Json>(back.at("gnome"));
        else
            confirmed = confirmed && gnomeIsOurs() == false;
    }
    if (kdeOurs) {
        if (back.contains("kde"))
            confirmed = confirmed && (co_await kdeState()) == std::optional<Json>(back.at("kde"));
        else
            confirmed = confirmed && (co_await kdeIsOurs()) == false;
    }
    if (confirmed)
        Logger::info(QStringLiteral("System proxy: the user's own proxy settings are back"));
    co_return confirmed;
}

void LinuxProxyService::restoreWrites(const Json &saved, QList<GnomeProxySettings::Value> &gnome,
                                      QList<QStringList> &commands) const
{
    // Only the settings this service changes are written back, whatever the saved form holds.
    const bool kde = saved.contains("kde") && !_kwriteconfig.isEmpty();
    if (saved.contains("gnome") && _gnome) {
        for (const auto &[schemaName, key] : gnomeKeys()) {
            // The outer loop sets the order, mode last. Entries for other keys are ignored, as are
            // entries without a value; a key saved twice is added twice, and the later value wins.
            for (const Json &entry : saved.at("gnome")) {
                const auto value = JsonFields::optionalString(entry, "value");
                if (value && JsonFields::string(entry, "schema", {}) == schemaName
                    && JsonFields::string(entry, "key", {}) == key)
                    gnome << GnomeProxySettings::Value{schemaName, key, *value};
            }
        }
    }
    for (const QString &key : kde ? kdeKeys : QStringList()) {
        const std::optional<QString> value = JsonFields::optionalString(saved.at("kde"), key.toLatin1().constData());
        // An empty saved value removes the key instead of writing an empty one. Either way it
        // reads back as "", so the comparison in switchBack still holds.
        if (value && value->isEmpty())
            commands << QStringList{_kwriteconfig, QStringLiteral("--file"), QStringLiteral("kioslaverc"),
                                    QStringLiteral("--group"), kdeGroup, QStringLiteral("--key"), key,
                                    QStringLiteral("--delete")};
        else if (value)
            commands << kdeWrite(key, *value);
    }
}

bool LinuxProxyService::switchBackNow(const std::optional<Json> &saved)
{
    // The blocking counterpart of switchBack: no co_await, so it finishes before returning and
    // needs no running event loop. It neither checks whose settings are in place nor reads them
    // back.
    QList<GnomeProxySettings::Value> gnome;
    QList<QStringList> commands;
    if (_gnome)
        gnome << GnomeProxySettings::Value{schema, "mode", QStringLiteral("'none'")};
    if (isPlasma())
        commands << kdeWrite("ProxyType", QStringLiteral("0"));
    try {
        if (saved)
            restoreWrites(*saved, gnome, commands);
    } catch (const std::exception &e) {
        Logger::error(QStringLiteral("System proxy: the saved proxy settings are unreadable: ") + QString::fromUtf8(e.what()));
        return false;
    }
    // Both lists are empty only when no supported desktop is in use and nothing saved can be
    // written.
    if (gnome.isEmpty() && commands.isEmpty())
        return false;
    // Unlike writeAll, this goes on after a failure, so that one setting that cannot be written
    // does not hold back the others; the result still turns false.
    bool written = true;
    QString error;
    // A later value of a key wins: GNOME's "mode" is switched off, then set to the user's.
    if (!gnome.isEmpty() && !GnomeProxySettings::write(gnome, error)) {
        Logger::error(QStringLiteral("System proxy: failed to put the user's proxy settings back: ") + error);
        written = false;
    }
    for (const QStringList &command : commands) {
        // execute waits for the tool and returns its exit code, or a negative number if it crashed
        // or could not start, so one comparison covers all three.
        if (QProcess::execute(command.first(), command.mid(1)) != 0) {
            Logger::error(QStringLiteral("System proxy: failed to put the user's proxy settings back: ") + command.first());
            written = false;
        }
    }
    return written;
}

QCoro::Task<bool> LinuxProxyService::restoreState(Json saved)
{
    QList<GnomeProxySettings::Value> gnome;
    QList<QStringList> commands;
    // Repeats the test in restoreWrites, to know afterwards whether kioslaverc may have been
    // touched and KIO must be told.
    const bool kde = saved.contains("kde") && !_kwriteconfig.isEmpty();
    try {
        restoreWrites(saved, gnome, commands);
    } catch (const std::exception &e) {
        Logger::error(QStringLiteral("System proxy: the saved proxy settings are unreadable: ") + QString::fromUtf8(e.what()));
        co_return false;
    }
    // A saved state with nothing to write, such as {}, is a success. Returning here also keeps
    // writeAll from reporting an unsupported desktop.
    if (gnome.isEmpty() && commands.isEmpty())
        co_return true;
    Logger::info(QStringLiteral("System proxy: restoring the user's own proxy settings..."));
    const bool restored = co_await writeAll(std::move(gnome), std::move(commands),
                                            QStringLiteral("System proxy: failed to restore the user's proxy settings: "));
    if (kde)
        co_await reloadKio();
    if (restored)
        Logger::info(QStringLiteral("System proxy: the user's own proxy settings are back"));
    // true means that the writes went through; unlike switchBack, nothing is read back to confirm
    // them.
    co_return restored;
}

/*
 * Finds the desktop's light or dark preference and follows it while the client runs. The
 * constructor tries the settings portal, then KDE's kdeglobals on a KDE desktop, then GNOME's
 * GSettings, and keeps the first that works. Each source has its own reader and its own change
 * notice: a D-Bus signal, a file watcher or a GLib signal. Later changes from all three end in
 * update(), which alone emits changed(), and only when the scheme differs from the one held.
 */
#include "platform/linux/LinuxColorScheme.h"

// GLib names a struct member `signals`, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <algorithm>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSettings>
#include <QStandardPaths>

#include "utils/Logger.h"

namespace {
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
const char gnomeSchema[] = "org.gnome.desktop.interface";

// The portal's value: 0 no preference, 1 prefer dark, 2 prefer light.
SystemColorScheme::Scheme fromPortal(uint value)
{
    // Only 1 gives dark; no preference (0) and values not defined here count as light.
    return value == 1 ? SystemColorScheme::Scheme::dark : SystemColorScheme::Scheme::light;
}

// A variant as the portal sends it, unwrapped from however many variants it came in.
QVariant unwrapped(QVariant value)
{
    // The portal's Read wraps its answer in a second variant where SettingChanged sends one, so
    // the depth isn't assumed; the first value of another type ends the loop.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}
} // namespace

LinuxColorScheme::LinuxColorScheme(QObject *parent)
    : SystemColorScheme(parent)
{
    // Order matters: watchKde() always succeeds, so on a KDE desktop without a portal answer
    // GSettings is not consulted, even when kdeglobals yields unknown.
    if (readPortal())
        _source = Source::portal;
    else if (qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(QLatin1String("KDE"), Qt::CaseInsensitive) && watchKde())
        _source = Source::kde;
    else if (watchGnome())
        _source = Source::gnome;
    Logger::info(QStringLiteral("Colour scheme: %1 (%2)")
                     .arg(nameOf(_scheme),
                          _source == Source::portal  ? QStringLiteral("portal")
                              : _source == Source::kde ? QStringLiteral("kdeglobals")
                              : _source == Source::gnome ? QStringLiteral("GSettings")
                                                         : QStringLiteral("no source")));
}

LinuxColorScheme::~LinuxColorScheme()
{
    // Set only when GNOME is the source. The handler holds a bare pointer to this object, so it is
    // disconnected before the reference goes: other holders could keep the settings object alive.
    if (_gnomeSettings) {
        g_signal_handler_disconnect(_gnomeSettings, _gnomeHandler);
        g_object_unref(_gnomeSettings);
    }
}

bool LinuxColorScheme::readPortal()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage read = QDBusMessage::createMethodCall(portalService, portalPath, portalInterface, QStringLiteral("Read"));
    read << appearance << colorSchemeKey;
    // Before the first window: a short wait, never the event loop.
    const QDBusMessage reply = bus.call(read, QDBus::Block, 500);
    // An error reply, which a time-out also gives, sends the constructor on to the next source.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    const QVariant value = unwrapped(reply.arguments().constFirst());
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    if (!ok)
        return false;
    // Set directly, without changed(): this is the starting value.
    _scheme = fromPortal(scheme);
    bus.connect(portalService, portalPath, portalInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onPortalSettingChanged(QString, QString, QDBusVariant)));
    return true;
}

void LinuxColorScheme::onPortalSettingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    // The portal announces every setting through this one signal.
    if (group != appearance || key != colorSchemeKey)
        return;
    bool ok = false;
    const uint scheme = unwrapped(value.variant()).toUInt(&ok);
    if (ok)
        update(fromPortal(scheme));
}

LinuxColorScheme::Scheme LinuxColorScheme::fromKdeGlobals(const QString &path)
{
    const QSettings globals(path, QSettings::IniFormat);
    const QStringList background = globals.value(QStringLiteral("Colors:Window/BackgroundNormal")).toStringList();
    if (background.size() >= 3) {
        // HSL lightness, 0 to 510 here
        const int r = background[0].toInt(), g = background[1].toInt(), b = background[2].toInt();
        // The sum of the largest and smallest channel is twice the lightness: 49,54,59 gives 59 +
        // 49 = 108, dark; 239,240,241 gives 480, light. Exactly 255 is light.
        return std::max({r, g, b}) + std::min({r, g, b}) < 255 ? Scheme::dark : Scheme::light;
    }
    // QSettings reads the [General] group as its top level.
    const QString name = globals.value(QStringLiteral("ColorScheme")).toString();
    // Reached without a usable background colour: "BreezeDark" gives dark, another name light, and
    // no name at all unknown.
    if (name.isEmpty())
        return Scheme::unknown;
    return name.contains(QLatin1String("dark"), Qt::CaseInsensitive) ? Scheme::dark : Scheme::light;
}

bool LinuxColorScheme::watchKde()
{
    _kdeGlobals = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/kdeglobals");
    _scheme = fromKdeGlobals(_kdeGlobals);
    _kdeWatcher = new QFileSystemWatcher(this);
    // KDE replaces the file when it writes: the folder tells of a new one.
    _kdeWatcher->addPath(QFileInfo(_kdeGlobals).absolutePath());
    if (QFileInfo::exists(_kdeGlobals))
        _kdeWatcher->addPath(_kdeGlobals);
    const auto reread = [this] {
        // The watcher drops a file that was removed or replaced, so the path is added again once
        // it exists; otherwise later edits in place would go unnoticed.
        if (QFileInfo::exists(_kdeGlobals) && !_kdeWatcher->files().contains(_kdeGlobals))
            _kdeWatcher->addPath(_kdeGlobals);
        update(fromKdeGlobals(_kdeGlobals));
    };
    connect(_kdeWatcher, &QFileSystemWatcher::fileChanged, this, reread);
    connect(_kdeWatcher, &QFileSystemWatcher::directoryChanged, this, reread);
    return true;
}

bool LinuxColorScheme::watchGnome()
{
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    GSettingsSchema *schema = source ? g_settings_schema_source_lookup(source, gnomeSchema, TRUE) : nullptr;
    if (!schema)
        return false;
    // GLib aborts the process on a missing schema or key, so both are checked before
    // g_settings_new() and the first read.
    const bool hasKey = g_settings_schema_has_key(schema, "color-scheme");
    g_settings_schema_unref(schema);
    if (!hasKey)
        return false;
    auto *settings = g_settings_new(gnomeSchema);
    _gnomeSettings = settings;
    _gnomeHandler = g_signal_connect(settings, "changed::color-scheme", G_CALLBACK(+[](GSettings *, const gchar *, gpointer self) {
                                         static_cast<LinuxColorScheme *>(self)->readGnome();
                                     }),
                                     this);
    // Must follow the connection: GSettings promises change signals only for a key read after a
    // handler was attached.
    readGnome();
    return true;
}

void LinuxColorScheme::readGnome()
{
    gchar *value = g_settings_get_string(static_cast<GSettings *>(_gnomeSettings), "color-scheme");
    // "default" and "prefer-light" both count as light.
    const bool dark = qstrcmp(value, "prefer-dark") == 0;
    g_free(value);
    update(dark ? Scheme::dark : Scheme::light);
}

void LinuxColorScheme::update(Scheme scheme)
{
    // One replaced kdeglobals can trigger both the file and the folder notice; the repeat stops
    // here.
    if (scheme == _scheme)
        return;
    // Stored before the signal, so a directly called slot finds the new value.
    _scheme = scheme;
    emit changed();
}

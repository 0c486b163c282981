#include "platform/linux/GnomeProxySettings.h"

// GLib names a struct member `signals`, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>
#pragma pop_macro("signals")

#include <memory>

namespace {
template<typename T>
struct GObjectDeleter
{
    void operator()(T *object) const { g_object_unref(object); }
};
template<typename T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter<T>>;

struct VariantDeleter
{
    void operator()(GVariant *value) const { g_variant_unref(value); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantDeleter>;

struct CharsDeleter
{
    void operator()(gchar *text) const { g_free(text); }
};
using CharsPtr = std::unique_ptr<gchar, CharsDeleter>;

const char *const children[] = {"http", "https", "socks", "ftp"};

// The settings of the schema, on a backend of their own for each operation. The
// process-wide keyfile backend (GSETTINGS_BACKEND=keyfile) learns of other writers only
// through a rate-limited file monitor and would answer with what it read earlier; a fresh
// one reads the file. Other backends (dconf) read the current values anyway.
GObjectPtr<GSettings> openSettings()
{
    if (qEnvironmentVariable("GSETTINGS_BACKEND") == u"keyfile") {
        CharsPtr file(g_build_filename(g_get_user_config_dir(), "glib-2.0", "settings", "keyfile", nullptr));
        GObjectPtr<GSettingsBackend> backend(g_keyfile_settings_backend_new(file.get(), "/", nullptr));
        return GObjectPtr<GSettings>(g_settings_new_with_backend(GnomeProxySettings::schema.toUtf8().constData(), backend.get()));
    }
    return GObjectPtr<GSettings>(g_settings_new(GnomeProxySettings::schema.toUtf8().constData()));
}

// The settings object of `schemaName`: the root or one of its children.
GObjectPtr<GSettings> settingsFor(GSettings *root, const QString &schemaName)
{
    if (schemaName == GnomeProxySettings::schema)
        return GObjectPtr<GSettings>(G_SETTINGS(g_object_ref(root)));
    const QString prefix = GnomeProxySettings::schema + u'.';
    if (!schemaName.startsWith(prefix))
        return nullptr;
    const QByteArray child = schemaName.mid(prefix.size()).toUtf8();
    for (const char *known : children) {
        if (child == known)
            return GObjectPtr<GSettings>(g_settings_get_child(root, known));
    }
    return nullptr;
}

bool hasKey(GSettings *settings, const char *key)
{
    GSettingsSchema *schema = nullptr;
    g_object_get(settings, "settings-schema", &schema, nullptr);
    const bool has = schema && g_settings_schema_has_key(schema, key);
    if (schema)
        g_settings_schema_unref(schema);
    return has;
}
} // namespace

bool GnomeProxySettings::available()
{
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    GSettingsSchema *found = source ? g_settings_schema_source_lookup(source, schema.toUtf8().constData(), TRUE) : nullptr;
    if (!found)
        return false;
    g_settings_schema_unref(found);
    return true;
}

std::optional<QHash<QString, QString>> GnomeProxySettings::read(QString &error)
{
    if (!available()) {
        error = QStringLiteral("the schema %1 is not installed").arg(schema);
        return std::nullopt;
    }
    GObjectPtr<GSettings> root = openSettings();
    QHash<QString, QString> values;
    auto readAll = [&values](GSettings *settings, const QString &schemaName) {
        GSettingsSchema *schemaInfo = nullptr;
        g_object_get(settings, "settings-schema", &schemaInfo, nullptr);
        gchar **keys = g_settings_schema_list_keys(schemaInfo);
        for (gchar **key = keys; key && *key; ++key) {
            VariantPtr value(g_settings_get_value(settings, *key));
            CharsPtr text(g_variant_print(value.get(), TRUE));
            values.insert(schemaName + u' ' + QString::fromUtf8(*key), QString::fromUtf8(text.get()));
        }
        g_strfreev(keys);
        g_settings_schema_unref(schemaInfo);
    };
    readAll(root.get(), schema);
    for (const char *child : children) {
        GObjectPtr<GSettings> settings(g_settings_get_child(root.get(), child));
        readAll(settings.get(), schema + u'.' + QString::fromLatin1(child));
    }
    return values;
}

bool GnomeProxySettings::write(const QList<Value> &values, QString &error)
{
    if (!available()) {
        error = QStringLiteral("the schema %1 is not installed").arg(schema);
        return false;
    }
    GObjectPtr<GSettings> root = openSettings();
    // Children made after this share the delayed state: one apply writes them all.
    g_settings_delay(root.get());
    for (const Value &value : values) {
        GObjectPtr<GSettings> settings = settingsFor(root.get(), value.schema);
        const QByteArray key = value.key.toUtf8();
        if (!settings || !hasKey(settings.get(), key.constData())) {
            error = QStringLiteral("no setting %1 %2").arg(value.schema, value.key);
            g_settings_revert(root.get());
            return false;
        }
        VariantPtr current(g_settings_get_value(settings.get(), key.constData()));
        GError *parseError = nullptr;
        const QByteArray text = value.text.toUtf8();
        GVariant *parsed = g_variant_parse(g_variant_get_type(current.get()), text.constData(), nullptr, nullptr, &parseError);
        if (!parsed) {
            error = QStringLiteral("%1 %2: %3").arg(value.schema, value.key, QString::fromUtf8(parseError->message));
            g_error_free(parseError);
            g_settings_revert(root.get());
            return false;
        }
        // A floating reference: the settings take it.
        if (!g_settings_set_value(settings.get(), key.constData(), parsed)) {
            error = QStringLiteral("%1 %2 is not writable").arg(value.schema, value.key);
            g_settings_revert(root.get());
            return false;
        }
    }
    g_settings_apply(root.get());
    // Waits until the backend has stored the change (dconf writes through D-Bus).
    g_settings_sync();
    return true;
}

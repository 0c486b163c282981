#pragma once

#include <optional>

#include <QHash>
#include <QList>
#include <QString>

// GNOME's proxy settings (org.gnome.system.proxy and its http, https and socks children),
// read and written in-process through GIO's GSettings. Values travel in GVariant text form,
// as the gsettings tool prints them ("'manual'", "10809"), which is also the form a saved
// state keeps.
class GnomeProxySettings
{
public:
    static inline const QString schema = QStringLiteral("org.gnome.system.proxy");

    struct Value
    {
        QString schema; // org.gnome.system.proxy or one of its children, in full
        QString key;
        QString text;
    };

    // True when the schema is installed (GSettings aborts the process on a missing one).
    static bool available();
    // Every key of the schema and its children, "schema key" to its value; none, with the
    // reason in `error`, when they cannot be read.
    static std::optional<QHash<QString, QString>> read(QString &error);
    // Writes every value in one change: the desktop sees them all change at once. False,
    // with the reason in `error`, when a value does not parse or cannot be written.
    static bool write(const QList<Value> &values, QString &error);
};

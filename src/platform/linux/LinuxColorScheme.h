#pragma once

#include <QDBusVariant>

#include "platform/SystemColorScheme.h"

class QFileSystemWatcher;

// The desktop's colour scheme on Linux, from the first of these that answers: the XDG
// desktop portal's `org.freedesktop.appearance color-scheme` (GNOME, KDE and the others
// behind one door), KDE's kdeglobals in a KDE session, GNOME's
// `org.gnome.desktop.interface color-scheme` through GIO. Each is watched for changes.
class LinuxColorScheme : public SystemColorScheme
{
    Q_OBJECT

public:
    explicit LinuxColorScheme(QObject *parent = nullptr);
    ~LinuxColorScheme() override;

    Scheme scheme() const override { return _scheme; }

    // The scheme KDE's colours in `kdeglobals` stand for: the window background's lightness.
    static Scheme fromKdeGlobals(const QString &path);

    enum class Source { none, portal, kde, gnome };
    Source source() const { return _source; }

private slots:
    void onPortalSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    bool readPortal();
    bool watchKde();
    bool watchGnome();
    void readGnome();
    void update(Scheme scheme);

    Scheme _scheme = Scheme::unknown;
    Source _source = Source::none;
    QString _kdeGlobals;
    QFileSystemWatcher *_kdeWatcher = nullptr;
    void *_gnomeSettings = nullptr; // GSettings *
    unsigned long _gnomeHandler = 0;
};

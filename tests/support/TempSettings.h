#pragma once

#include <memory>
#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

// A real INI settings file (the format the client uses on Linux) in its own temporary
// folder, with a way to make it unwritable even for root.
class TempSettings
{
public:
    TempSettings() : _path(QDir(_dir.path()).filePath(QStringLiteral("store/Vexlora.conf"))) {}

    std::unique_ptr<QSettings> open() const { return std::make_unique<QSettings>(_path, QSettings::IniFormat); }
    const QString &path() const { return _path; }
    QString folder() const { return _dir.path(); }

    // Replaces the store's folder by a plain file: nothing can be written there any more.
    void makeUnwritable() const
    {
        const QString folder = QFileInfo(_path).path();
        QDir(folder).removeRecursively();
        QFile blocker(folder);
        blocker.open(QIODevice::WriteOnly);
    }

    // Undoes makeUnwritable(): the folder is back, empty.
    void makeWritable() const
    {
        const QString folder = QFileInfo(_path).path();
        QFile::remove(folder);
        QDir().mkpath(folder);
    }

    // What a fresh reader finds on disk.
    QVariant storedValue(const QString &key) const { return QSettings(_path, QSettings::IniFormat).value(key); }

    // The server list's file beside the settings file.
    QString serversPath() const { return QFileInfo(_path).dir().filePath(QStringLiteral("servers.json")); }
    // Its text, or none without the file.
    std::optional<QByteArray> storedServers() const
    {
        QFile file(serversPath());
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    }
    void writeServers(const QByteArray &text) const
    {
        QDir().mkpath(QFileInfo(_path).path());
        QFile file(serversPath());
        file.open(QIODevice::WriteOnly);
        file.write(text);
    }

private:
    QTemporaryDir _dir;
    QString _path;
};

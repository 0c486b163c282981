#pragma once

#include <optional>

#include <QString>

// The note this client keeps of the core it started, so that a later run (or a busy
// port) kills only that core and never another program's, and removes its configuration
// folder (which holds the server's user id): its process id (0 before it starts), its
// resolved executable path, the id of the client process that started it, and the folder.
class CoreRecord
{
public:
    struct Entry
    {
        qint64 pid = 0;
        QString executable; // canonical path
        qint64 ownerPid = 0;
        QString configFolder; // empty when none was written
    };

    explicit CoreRecord(QString filePath) : _filePath(std::move(filePath)) {}

    // "xray_core.json" in the client's per-user data folder.
    static QString defaultFilePath();

    std::optional<Entry> read() const;
    void write(const Entry &entry) const;
    void clear() const;
    const QString &filePath() const { return _filePath; }

private:
    QString _filePath;
};

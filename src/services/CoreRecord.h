#pragma once

#include <optional>

#include <QString>

// The note this client keeps of the core it started, so that a later run (or a busy
// port) kills only that core and never another program's: its process id, its resolved
// executable path and the id of the client process that started it.
class CoreRecord
{
public:
    struct Entry
    {
        qint64 pid = 0;
        QString executable; // canonical path
        qint64 ownerPid = 0;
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

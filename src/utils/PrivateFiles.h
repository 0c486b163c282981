#pragma once

#include <QByteArray>
#include <QString>

// Files and folders only the user may read (0600 files, 0700 folders), whatever the umask.
// The client's settings hold the servers' user ids, its data folder the state of the core
// and of the user's proxy. Modes mean nothing on Windows, where the per-user profile
// already keeps others out.
class PrivateFiles
{
public:
    // Creates the folder and any missing parents; the folder itself gets 0700.
    static bool makeFolder(const QString &path);
    // Gives an existing file 0600.
    static void restrict(const QString &path);
    // Replaces the file's content atomically; the file gets 0600 and its folder 0700.
    static bool write(const QString &path, const QByteArray &content);
};

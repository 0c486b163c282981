/*
 * Creates folders and files whose permission bits admit only the owner. write() prepares the
 * folder first and then replaces the file through QSaveFile, so a failed step gives false and
 * leaves the former content in place.
 */
#include "utils/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

bool PrivateFiles::makeFolder(const QString &path)
{
    // The folders this call creates are private too, not only the last one.
    QStringList created;
    // Climbs until a folder exists, outermost first in the list: for /a/b/c with only /a present,
    // created holds /a/b and /a/b/c.
    for (QString folder = QDir::cleanPath(QDir(path).absolutePath()); !QFileInfo::exists(folder);
         folder = QFileInfo(folder).path()) {
        created.prepend(folder);
        if (QDir(folder).isRoot())
            break;
    }
    if (!QDir().mkpath(path))
        return false;
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    for (const QString &folder : created)
        QFile::setPermissions(folder, ownerOnly);
    return QFile::setPermissions(path, ownerOnly);
}

void PrivateFiles::restrict(const QString &path)
{
    if (QFileInfo::exists(path))
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool PrivateFiles::write(const QString &path, const QByteArray &content)
{
    if (!makeFolder(QFileInfo(path).path()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Set before any content goes in, so the temporary file never holds it under a wider mode.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return file.write(content) == content.size() && file.commit();
}

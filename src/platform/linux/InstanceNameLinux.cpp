#include "platform/InstanceName.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "utils/PrivateFiles.h"

namespace {
// A folder only this user can enter: theirs, and no one else's permissions on it.
bool isPrivateFolder(const QByteArray &path)
{
    struct stat info {};
    return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid()
        && (info.st_mode & 077) == 0;
}
} // namespace

QString InstanceName::forThisSession()
{
    // The session's runtime folder when it is the user's own and private; else a private
    // folder of the client's own in the user's cache folder. Never a shared folder such as
    // /tmp, where another user could listen at the name first.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolder(runtime))
        return QDir(QFile::decodeName(runtime)).filePath(QStringLiteral("vexlora.sock"));
    QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        cache = QDir::homePath() + QStringLiteral("/.cache");
    const QString folder = QDir(cache).filePath(QStringLiteral("vexlora"));
    PrivateFiles::makeFolder(folder);
    return QDir(folder).filePath(QStringLiteral("vexlora.sock"));
}

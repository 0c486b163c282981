#include "platform/InstanceName.h"

#include <QDir>
#include <QStandardPaths>

QString InstanceName::forThisSession()
{
    // QStandardPaths checks the folder's owner and mode, and falls back to a private
    // folder of its own when XDG_RUNTIME_DIR is unset.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(folder).filePath(QStringLiteral("vexlora.sock"));
}

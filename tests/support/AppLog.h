#pragma once

#include <QFile>
#include <QString>

#include "utils/Logger.h"

// The application log as written so far.
inline QString appLog()
{
    QFile file(Logger::_filePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

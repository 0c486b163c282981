#pragma once

#include <QCoroTask>
#include <QString>

// Shows a file in the desktop's file manager, the file selected where it can be.
class FileManager
{
public:
    virtual ~FileManager() = default;
    // Throws when nothing could be started (the caller shows the error).
    virtual QCoro::Task<> revealFile(QString path) = 0;
};

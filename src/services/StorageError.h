#pragma once

#include <stdexcept>

#include <QString>

// A write to one of the persistent stores failed. Raised by StorageService's writes and
// removals after they have logged it.
class StorageError : public std::runtime_error
{
public:
    explicit StorageError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

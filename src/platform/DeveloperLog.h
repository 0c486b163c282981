#pragma once

#include <optional>

#include <QString>

// The platform's developer log: a channel that only an attached debugger sees.
class DeveloperLog
{
public:
    static void write(const char *level, const QString &message, const std::optional<QString> &error);
};

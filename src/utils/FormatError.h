#pragma once

#include <stdexcept>
#include <string>

#include <QString>

// Input that does not have the expected form: a JSON value of the wrong type, a share
// link that cannot be parsed. what() is UTF-8 text meant for logs and notices.
class FormatError : public std::runtime_error
{
public:
    explicit FormatError(const QString &message) : std::runtime_error(message.toStdString()) {}
    explicit FormatError(const std::string &message) : std::runtime_error(message) {}

    QString message() const { return QString::fromUtf8(what()); }
};

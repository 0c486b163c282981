#pragma once

#include <stdexcept>

#include <QString>

// The subscription API client's one error. code is the HTTP status of the answer, or 0
// when there was no usable answer.
class ApiException : public std::runtime_error
{
public:
    ApiException(const QString &message, int code)
        : std::runtime_error(text(message, code).toStdString()), _message(message), _code(code)
    {
    }

    const QString &message() const { return _message; }
    int code() const { return _code; }
    QString toString() const { return text(_message, _code); }

private:
    static QString text(const QString &message, int code)
    {
        return QStringLiteral("ApiException: ") + message + QStringLiteral(" (code: ") + QString::number(code) + u')';
    }

    QString _message;
    int _code;
};

#pragma once

#include <stdexcept>

#include <QString>

#include "models/AuthFailure.h"

// The subscription API client's one error. code is the HTTP status of the answer, or 0
// when there was no usable answer; failure says why, as a code with its detail.
class ApiException : public std::runtime_error
{
public:
    ApiException(AuthFailure failure, int code)
        : std::runtime_error(text(failure.message(), code).toStdString())
        , _message(failure.message())
        , _code(code)
        , _failure(std::move(failure))
    {
    }

    const QString &message() const { return _message; }
    int code() const { return _code; }
    const AuthFailure &failure() const { return _failure; }
    QString toString() const { return text(_message, _code); }

private:
    static QString text(const QString &message, int code)
    {
        return QStringLiteral("ApiException: ") + message + QStringLiteral(" (code: ") + QString::number(code) + u')';
    }

    QString _message;
    int _code;
    AuthFailure _failure;
};

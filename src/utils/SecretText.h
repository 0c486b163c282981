#pragma once

#include <QString>

// Text forms that may reach a log never carry an access key or a user id.
class SecretText
{
public:
    static QString mask(const QString &secret) { return secret.isEmpty() ? QString() : QStringLiteral("***"); }
};

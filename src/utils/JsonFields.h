#pragma once

#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "utils/Json.h"
#include "utils/Utf8.h"

// Typed access to the members of a decoded JSON object. A member that is missing or
// null gives the fallback; a member of another type throws FormatError naming the key.
class JsonFields
{
public:
    static Json parse(QByteArrayView text);               // throws FormatError
    static QByteArray toCompactText(const Json &value);
    static QByteArray toIndentedText(const Json &value); // two spaces, non-ASCII unescaped

    static const Json &requireObject(const Json &value, const char *what);

    static QString requiredString(const Json &object, const char *key);
    static std::optional<QString> optionalString(const Json &object, const char *key);
    static QString string(const Json &object, const char *key, const QString &fallback);

    static int requiredInt(const Json &object, const char *key);
    static std::optional<int> optionalInt(const Json &object, const char *key);
    static int integer(const Json &object, const char *key, int fallback);

    static bool boolean(const Json &object, const char *key, bool fallback);

    static std::optional<QStringList> optionalStringList(const Json &object, const char *key);
    // A list whose entries become their text form (a number gives its decimal text).
    static QStringList textList(const Json &object, const char *key);

    static QString textForm(const Json &value);
    static QString fromStd(const std::string &text) { return Utf8::toText(QByteArrayView(text.data(), qsizetype(text.size()))); }
    static std::string toStd(const QString &text) { return text.toStdString(); }

private:
    static const Json *member(const Json &object, const char *key); // null when missing or null
    [[noreturn]] static void wrongType(const char *key, const char *expected, const Json &value);
};

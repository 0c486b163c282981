#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

// Turning HTTP answers into text.
class HttpText
{
public:
    // The body decoded by the charset its Content-Type names; UTF-8 for JSON that names
    // none; ISO-8859-1 otherwise or for an unknown charset. None on invalid bytes.
    static std::optional<QString> decodeBody(const QByteArray &body, const QByteArray &contentType);
};

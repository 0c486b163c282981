#pragma once

#include <optional>
#include <utility>

#include <QList>
#include <QString>

// The parts of an RFC 3986 URI that share links use: the authority and the query.
// Parsing is strict about the authority and lenient about what follows it.
class UriParser
{
public:
    struct Authority
    {
        QString userInfo; // percent-encoding normalised, not decoded
        QString host;     // normalised: lower case; an IPv6 literal without brackets
        int port = 0;     // 0 when the authority names none
    };

    struct Parts
    {
        Authority authority;
        QString query; // without the "?"; empty when there is none
    };

    using FormFields = QList<std::pair<QString, QString>>;

    // Parses "scheme://authority[/path][?query]" (no fragment). Throws FormatError.
    static Parts parse(QStringView uri);

    // Percent-decodes a URI component as UTF-8; "+" stays "+". None on a malformed
    // escape or invalid UTF-8.
    static std::optional<QString> decodeComponent(QStringView encoded);

    // Form-decodes a query: pairs split at "&", name and value at the first "=", "+"
    // read as a space. A repeated name keeps its last value at its first position;
    // pairs with an empty name are dropped. A "%" without two hex digits stays as it is.
    // Throws FormatError when the escapes do not form UTF-8.
    static FormFields decodeForm(QStringView query);

private:
    static Authority parseAuthority(QStringView authority);
    static QString normaliseEscapes(QStringView text, const char *what, bool isHost);
    static std::optional<QString> decode(QStringView encoded, bool plusAsSpace, bool strictEscapes);
};

#pragma once

#include <optional>
#include <utility>

#include <QList>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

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
        QStringView query; // without the "?", a view into the text parsed; empty when none
    };

    // Parses "scheme://authority[/path][?query]" (no fragment). Throws FormatError.
    static Parts parse(QStringView uri);

    // Percent-decodes a URI component as UTF-8; "+" stays "+". None on a malformed
    // escape or invalid UTF-8.
    static std::optional<QString> decodeComponent(QStringView encoded);

    // A form-encoded query: pairs split at "&", name and value at the first "=", "+"
    // read as a space; pairs with an empty name are dropped. A "%" without two hex digits
    // stays as it is. Split once; values are decoded when asked for. Views into the query
    // text, which must outlive the form.
    class Form
    {
    public:
        // Throws FormatError when the escapes of any pair do not form UTF-8.
        explicit Form(QStringView query);

        // The value of the last pair with this name; none when there is none.
        std::optional<QString> value(QStringView name) const;
        // The same value as it stands in the query, when it needs no decoding: lets a
        // caller share a common value instead of copying it.
        std::optional<QStringView> plainValue(QStringView name) const;
        // The pairs whose name begins with `prefix` (the prefix cut off), each name once,
        // at its first position with its last value.
        QList<std::pair<QString, QString>> withPrefix(QStringView prefix) const;

    private:
        struct Pair
        {
            QStringView name;    // decoded when it needs no decoding, else see decodedName
            QString decodedName; // set when the raw name holds escapes or "+"
            QStringView value;   // raw
            bool nameDecoded = false;
            bool valuePlain = true; // the value holds no escape and no "+"
            QStringView nameText() const { return nameDecoded ? QStringView(decodedName) : name; }
        };
        const Pair *find(QStringView name) const;

        QVarLengthArray<Pair, 16> _pairs;
    };

private:
    static Authority parseAuthority(QStringView authority);
    static QString normaliseEscapes(QStringView text, const char *what, bool isHost);
    static std::optional<QString> decode(QStringView encoded, bool plusAsSpace, bool strictEscapes);
    static bool needsDecoding(QStringView text) { return text.contains(u'%') || text.contains(u'+'); }
};

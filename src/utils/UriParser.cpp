/*
 * Splits a URI into authority and query, and reads form-encoded queries. parse finds the
 * boundaries and hands the authority to parseAuthority, which checks the port and the host and has
 * normaliseEscapes bring user info and host names into one spelling; the query stays a raw view. A
 * Form cuts such a view into pairs in its constructor and tests their escapes there, so the later
 * lookups have no decoding error to report. decode serves both strict components and lenient
 * queries, as its two flags select.
 */
#include "utils/UriParser.h"

#include <algorithm>

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QStringDecoder>

#include "utils/FormatError.h"

namespace {

bool isUnreserved(char16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || c == '-' || c == '.' || c == '_' || c == '~';
}

bool isSubDelim(char16_t c)
{
    switch (c) {
    case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',': case ';': case '=':
        return true;
    default:
        return false;
    }
}

int hexValue(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

UriParser::Parts UriParser::parse(QStringView uri)
{
    const qsizetype schemeEnd = uri.indexOf(u':');
    if (schemeEnd <= 0 || !uri.mid(schemeEnd).startsWith(u"://"))
        throw FormatError(QStringLiteral("Invalid URI: missing scheme or authority"));
    const qsizetype authorityStart = schemeEnd + 3;
    qsizetype authorityEnd = authorityStart;
    while (authorityEnd < uri.size() && uri[authorityEnd] != u'/' && uri[authorityEnd] != u'?')
        ++authorityEnd;

    Parts parts;
    parts.authority = parseAuthority(uri.mid(authorityStart, authorityEnd - authorityStart));
    // The search starts after the authority, which skips any path; a second "?" stays part of the
    // query.
    const qsizetype queryStart = uri.indexOf(u'?', authorityEnd);
    if (queryStart >= 0)
        parts.query = uri.mid(queryStart + 1);
    return parts;
}

UriParser::Authority UriParser::parseAuthority(QStringView authority)
{
    Authority result;
    QStringView hostAndPort = authority;
    // The first "@" ends the user info; a second one is left to the host and port checks, which
    // reject it. An "@" inside the user info must be written "%40", and stays so in the result.
    if (const qsizetype at = authority.indexOf(u'@'); at >= 0) {
        result.userInfo = normaliseEscapes(authority.left(at), "user info", false);
        hostAndPort = authority.mid(at + 1);
    }

    QStringView portText;
    // Only the brackets tell the colons of an IPv6 address from the one before the port.
    if (hostAndPort.startsWith(u'[')) {
        const qsizetype close = hostAndPort.indexOf(u']');
        if (close < 0)
            throw FormatError(QStringLiteral("Invalid URI: unterminated IPv6 address"));
        const QString literal = hostAndPort.mid(1, close - 1).toString();
        // QHostAddress forgives surrounding white space; RFC 3986 allows only these.
        const bool onlyAddressCharacters = std::all_of(literal.begin(), literal.end(), [](QChar c) {
            return hexValue(c.unicode()) >= 0 || c == u':' || c == u'.';
        });
        QHostAddress address;
        if (!onlyAddressCharacters || !address.setAddress(literal) || address.protocol() != QAbstractSocket::IPv6Protocol)
            throw FormatError(QStringLiteral("Invalid URI: invalid IPv6 address"));
        result.host = literal.toLower();
        const QStringView rest = hostAndPort.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(u':'))
                throw FormatError(QStringLiteral("Invalid URI: unexpected text after the IPv6 address"));
            portText = rest.mid(1);
        }
    } else {
        // An IPv6 address without brackets is cut at its first colon and fails below:
        // "2001:db8::1" leaves "db8::1" as port text. An empty host is not refused here and comes
        // back as empty text.
        const qsizetype colon = hostAndPort.indexOf(u':');
        const QStringView host = colon >= 0 ? hostAndPort.left(colon) : hostAndPort;
        if (colon >= 0)
            portText = hostAndPort.mid(colon + 1);
        result.host = normaliseEscapes(host, "host", true);
    }

    for (const QChar c : portText) {
        if (c < u'0' || c > u'9')
            throw FormatError(QStringLiteral("Invalid URI: invalid port"));
    }
    // A port beyond the largest TCP port is kept as 0, which callers reject as invalid.
    qsizetype firstDigit = 0;
    // Leading zeros go first so that the length test counts only digits that matter: "000443"
    // becomes "443".
    while (firstDigit < portText.size() && portText[firstDigit] == u'0')
        ++firstDigit;
    const QStringView significant = portText.mid(firstDigit);
    // Five digits always fit an int, so the range test below sees the true number: "65536" gives 0
    // there, "100000" gives 0 here by its length. Empty port text, as in "h:", also ends as 0.
    const int port = significant.size() <= 5 ? significant.toInt() : 0;
    result.port = port <= 65535 ? port : 0;
    return result;
}

QString UriParser::normaliseEscapes(QStringView text, const char *what, bool isHost)
{
    // RFC 3986 6.2.2: escapes of unreserved characters are decoded, the others are
    // written with upper-case hex digits; a host name is compared in lower case and,
    // unlike user info, holds no ":".
    const bool alreadyNormal = std::all_of(text.begin(), text.end(), [isHost](QChar qc) {
        const char16_t c = qc.unicode();
        // "%" is in none of these sets, so text with an escape always takes the slow path, as does
        // a host with a capital letter.
        return (isUnreserved(c) || isSubDelim(c) || (c == ':' && !isHost)) && !(isHost && c >= 'A' && c <= 'Z');
    });
    if (alreadyNormal)
        return text.toString();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == '%') {
            // Both digits must lie inside the text; the bounds test comes first because the digit
            // tests index it.
            if (i + 2 >= text.size() || hexValue(text[i + 1].unicode()) < 0 || hexValue(text[i + 2].unicode()) < 0)
                throw FormatError(QStringLiteral("Invalid URI: malformed escape in %1").arg(QLatin1String(what)));
            const char16_t decoded = char16_t(hexValue(text[i + 1].unicode()) * 16 + hexValue(text[i + 2].unicode()));
            // "%41" becomes "A" in user info and "a" in a host, while "%3a" becomes "%3A":
            // decoding a reserved character would turn data into a separator.
            if (isUnreserved(decoded)) {
                out.append(isHost ? QChar(decoded).toLower() : QChar(decoded));
            } else {
                out.append(u'%');
                out.append(text[i + 1].toUpper());
                out.append(text[i + 2].toUpper());
            }
            i += 2;
        } else if (isUnreserved(c) || isSubDelim(c) || (c == ':' && !isHost)) {
            out.append(isHost ? QChar(c).toLower() : QChar(c));
        } else {
            // Reached by spaces and by letters outside ASCII too, so these have to arrive already
            // escaped.
            throw FormatError(QStringLiteral("Invalid URI: invalid character in %1").arg(QLatin1String(what)));
        }
    }
    return out;
}

std::optional<QString> UriParser::decode(QStringView encoded, bool plusAsSpace, bool strictEscapes)
{
    if (!encoded.contains(u'%') && !(plusAsSpace && encoded.contains(u'+')))
        return encoded.toString();
    // Bytes are gathered first and decoded together, since one character may be spread over
    // several escapes: "%C3%A9" is the two bytes of a single "é".
    QVarLengthArray<char, 256> bytes;
    const auto appendUtf8 = [&bytes](QStringView text) {
        const QByteArray utf8 = text.toUtf8();
        bytes.append(utf8.constData(), utf8.size());
    };
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char16_t c = encoded[i].unicode();
        if (c == '%' && i + 2 < encoded.size() && hexValue(encoded[i + 1].unicode()) >= 0
            && hexValue(encoded[i + 2].unicode()) >= 0) {
            bytes.append(char(hexValue(encoded[i + 1].unicode()) * 16 + hexValue(encoded[i + 2].unicode())));
            i += 2;
        } else if (c == '%' && strictEscapes) {
            // Without strictEscapes a malformed "%" falls through to the plain ASCII branch and
            // stays, so "100%" is kept whole.
            return std::nullopt;
        } else if (c == '+' && plusAsSpace) {
            bytes.append(' ');
        } else if (c < 0x80) {
            bytes.append(char(c));
        } else if (QChar::isHighSurrogate(c) && i + 1 < encoded.size()) {
            // A surrogate pair is converted in one piece, because neither half has a UTF-8 form of
            // its own.
            appendUtf8(encoded.mid(i, 2));
            ++i;
        } else {
            appendUtf8(encoded.mid(i, 1));
        }
    }
    // A leading U+FEFF escaped on purpose is text, not a byte order mark.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(QByteArrayView(bytes.constData(), bytes.size()));
    // A stateless decoder also reports a sequence cut off at the end, such as a lone "%C3".
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> UriParser::decodeComponent(QStringView encoded)
{
    return decode(encoded, false, true);
}

UriParser::Form::Form(QStringView query)
{
    // One pass over the characters: pair and name boundaries, and what needs decoding.
    const qsizetype size = query.size();
    qsizetype pairStart = 0;
    // With "a=1&b" (size 5) the pairs start at 0 and 4, then pairStart becomes 6 and the loop
    // ends. "<=" lets an empty last pair through, which is dropped below.
    while (pairStart <= size) {
        qsizetype equals = -1;
        bool nameEscaped = false;
        bool valueEscaped = false;
        bool valuePlus = false;
        qsizetype i = pairStart;
        for (; i < size; ++i) {
            const char16_t c = query[i].unicode();
            if (c == '&')
                break;
            // Later "=" characters belong to the value: "k=a=b" gives "a=b".
            if (c == '=' && equals < 0) {
                equals = i;
            } else if (c == '%' || c == '+') {
                if (equals < 0)
                    nameEscaped = true;
                else if (c == '%')
                    valueEscaped = true;
                else
                    valuePlus = true;
            }
        }
        const QStringView pair = query.mid(pairStart, i - pairStart);
        pairStart = i + 1;
        // pairStart has already moved on, so i - pair.size() is where this pair began; an "="
        // there means an empty name.
        if (pair.isEmpty() || equals == i - pair.size())
            continue; // no name
        Pair entry;
        entry.name = equals < 0 ? pair : query.mid(i - pair.size(), equals - (i - pair.size()));
        entry.value = equals < 0 ? QStringView() : query.mid(equals + 1, i - equals - 1);
        entry.valuePlain = !valueEscaped && !valuePlus;
        if (nameEscaped) {
            const auto name = decode(entry.name, true, false);
            if (!name)
                throw FormatError(QStringLiteral("Invalid URI: query escapes are not UTF-8"));
            entry.decodedName = *name;
            entry.nameDecoded = true;
        }
        // The decoded text is thrown away, as this is only the check that lets value() and
        // withPrefix() decode later without failing. A value with "+" but no "%" needs none: a
        // space is valid UTF-8.
        if (valueEscaped && !decode(entry.value, true, false))
            throw FormatError(QStringLiteral("Invalid URI: query escapes are not UTF-8"));
        _pairs.append(std::move(entry));
    }
}

// Searches from the end so that the last duplicate wins: "a=1&a=2" finds the second pair. The
// pointer refers into _pairs.
const UriParser::Form::Pair *UriParser::Form::find(QStringView name) const
{
    // Length and first letter first: most names differ there, and this runs for every
    // parameter of every link of a subscription.
    for (qsizetype i = _pairs.size() - 1; i >= 0; --i) {
        const QStringView candidate = _pairs[i].nameText();
        // The size and emptiness tests must precede front(), which needs a character to read.
        if (candidate.size() == name.size() && !name.isEmpty() && candidate.front() == name.front() && candidate == name)
            return &_pairs[i];
    }
    return nullptr;
}

std::optional<QString> UriParser::Form::value(QStringView name) const
{
    const Pair *pair = find(name);
    if (!pair)
        return std::nullopt;
    if (pair->valuePlain)
        return pair->value.toString();
    return decode(pair->value, true, false).value_or(QString());
}

std::optional<QStringView> UriParser::Form::plainValue(QStringView name) const
{
    const Pair *pair = find(name);
    // None means either no such name or a value that needs decoding, so a caller has to ask
    // value() to tell them apart.
    if (!pair || !pair->valuePlain)
        return std::nullopt;
    return pair->value;
}

QList<std::pair<QString, QString>> UriParser::Form::withPrefix(QStringView prefix) const
{
    // Names are found by a scan while there are few, by a hash beyond that, so that a
    // query of thousands of pairs still takes linear time.
    constexpr qsizetype scanLimit = 16;
    QList<std::pair<QString, QString>> fields;
    QHash<QString, qsizetype> positions; // name -> index in fields, once past scanLimit
    for (const Pair &pair : _pairs) {
        const QStringView fullName = pair.nameText();
        if (!fullName.startsWith(prefix))
            continue;
        // Empty when the whole name equals the prefix; such a pair is kept.
        QString name = fullName.mid(prefix.size()).toString();
        QString value = decode(pair.value, true, false).value_or(QString());
        qsizetype existing = -1;
        if (fields.size() <= scanLimit) {
            for (qsizetype i = 0; i < fields.size() && existing < 0; ++i)
                existing = fields[i].first == name ? i : -1;
        } else {
            // Runs once, when a pair arrives with 17 fields already collected; from then on the
            // insert below keeps the hash in step.
            if (positions.isEmpty()) {
                for (qsizetype i = 0; i < fields.size(); ++i)
                    positions.insert(fields[i].first, i);
            }
            existing = positions.value(name, -1);
        }
        if (existing >= 0) {
            fields[existing].second = std::move(value);
            continue;
        }
        // Must come before the append, which moves name away and makes fields.size() one larger
        // than the new index.
        if (!positions.isEmpty())
            positions.insert(name, fields.size());
        fields.append({std::move(name), std::move(value)});
    }
    return fields;
}

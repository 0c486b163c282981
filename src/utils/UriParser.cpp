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
    return QStringView(u"!$&'()*+,;=").contains(QChar(c));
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
    const qsizetype schemeEnd = uri.indexOf(u"://");
    if (schemeEnd <= 0)
        throw FormatError(QStringLiteral("Invalid URI: missing scheme or authority"));
    const qsizetype authorityStart = schemeEnd + 3;
    qsizetype authorityEnd = authorityStart;
    while (authorityEnd < uri.size() && uri[authorityEnd] != u'/' && uri[authorityEnd] != u'?')
        ++authorityEnd;

    Parts parts;
    parts.authority = parseAuthority(uri.mid(authorityStart, authorityEnd - authorityStart));
    const qsizetype queryStart = uri.indexOf(u'?', authorityEnd);
    if (queryStart >= 0)
        parts.query = uri.mid(queryStart + 1).toString();
    return parts;
}

UriParser::Authority UriParser::parseAuthority(QStringView authority)
{
    Authority result;
    QStringView hostAndPort = authority;
    if (const qsizetype at = authority.indexOf(u'@'); at >= 0) {
        result.userInfo = normaliseEscapes(authority.left(at), "user info", false);
        hostAndPort = authority.mid(at + 1);
    }

    QStringView portText;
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
    while (firstDigit < portText.size() && portText[firstDigit] == u'0')
        ++firstDigit;
    const QStringView significant = portText.mid(firstDigit);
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
        return (isUnreserved(c) || isSubDelim(c) || (c == ':' && !isHost)) && !(isHost && c >= 'A' && c <= 'Z');
    });
    if (alreadyNormal)
        return text.toString();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == '%') {
            if (i + 2 >= text.size() || hexValue(text[i + 1].unicode()) < 0 || hexValue(text[i + 2].unicode()) < 0)
                throw FormatError(QStringLiteral("Invalid URI: malformed escape in %1").arg(QLatin1String(what)));
            const char16_t decoded = char16_t(hexValue(text[i + 1].unicode()) * 16 + hexValue(text[i + 2].unicode()));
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
            throw FormatError(QStringLiteral("Invalid URI: invalid character in %1").arg(QLatin1String(what)));
        }
    }
    return out;
}

std::optional<QString> UriParser::decode(QStringView encoded, bool plusAsSpace, bool strictEscapes)
{
    if (!encoded.contains(u'%') && !(plusAsSpace && encoded.contains(u'+')))
        return encoded.toString();
    const QByteArray utf8 = encoded.toUtf8();
    QByteArray bytes;
    bytes.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (c == '%' && i + 2 < utf8.size() && hexValue(char16_t(uchar(utf8[i + 1]))) >= 0
            && hexValue(char16_t(uchar(utf8[i + 2]))) >= 0) {
            bytes.append(char(hexValue(char16_t(uchar(utf8[i + 1]))) * 16 + hexValue(char16_t(uchar(utf8[i + 2])))));
            i += 2;
        } else if (c == '%' && strictEscapes) {
            return std::nullopt;
        } else if (c == '+' && plusAsSpace) {
            bytes.append(' ');
        } else {
            bytes.append(c);
        }
    }
    // A leading U+FEFF escaped on purpose is text, not a byte order mark.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> UriParser::decodeComponent(QStringView encoded)
{
    return decode(encoded, false, true);
}

UriParser::FormFields UriParser::decodeForm(QStringView query)
{
    // Names are found by a scan while there are few, by a hash beyond that, so that a
    // query of thousands of pairs still decodes in linear time.
    constexpr qsizetype scanLimit = 16;
    FormFields fields;
    QHash<QString, qsizetype> positions; // name -> index in fields, once past scanLimit
    qsizetype start = 0;
    while (start <= query.size()) {
        qsizetype end = query.indexOf(u'&', start);
        if (end < 0)
            end = query.size();
        const QStringView pair = query.mid(start, end - start);
        start = end + 1;
        const qsizetype equals = pair.indexOf(u'=');
        if (equals == 0 || pair.isEmpty())
            continue;
        auto name = decode(equals < 0 ? pair : pair.left(equals), true, false);
        auto value = decode(equals < 0 ? QStringView() : pair.mid(equals + 1), true, false);
        if (!name || !value)
            throw FormatError(QStringLiteral("Invalid URI: query escapes are not UTF-8"));
        qsizetype existing = -1;
        if (fields.size() <= scanLimit) {
            for (qsizetype i = 0; i < fields.size() && existing < 0; ++i)
                existing = fields[i].first == *name ? i : -1;
        } else {
            if (positions.isEmpty()) {
                for (qsizetype i = 0; i < fields.size(); ++i)
                    positions.insert(fields[i].first, i);
            }
            existing = positions.value(*name, -1);
        }
        if (existing >= 0) {
            fields[existing].second = std::move(*value);
            continue;
        }
        if (!positions.isEmpty())
            positions.insert(*name, fields.size());
        fields.append({std::move(*name), std::move(*value)});
    }
    return fields;
}

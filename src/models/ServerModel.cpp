#include "models/ServerModel.h"

#include <vector>

#include <algorithm>
#include <cstdio>

#include <QVarLengthArray>

#include "utils/FormatError.h"
#include "utils/JsonFields.h"
#include "utils/Sha256.h"
#include "utils/LogCategories.h"
#include "utils/UriParser.h"
#include "utils/country_flags.h"

namespace {

// The region of a link without a name, or with nothing in its name but a flag.
const QString unknownRegion = QStringLiteral("Unknown");

// operator== tells an unset text from an empty one, so an unset one hashes a fixed number instead
// of the empty text.
size_t hashOptional(const std::optional<QString> &value, size_t seed)
{
    return value ? qHash(*value, seed) : qHash(0x5eed, seed);
}

// Unset leaves the key out; a text that is set but empty is still written.
void putOptional(Json &object, const char *key, const std::optional<QString> &value)
{
    if (value)
        object[key] = JsonFields::toStd(*value);
}

// A query value; the common ones are shared rather than copied for each of thousands of
// links in a subscription.
std::optional<QString> tokenValue(const UriParser::Form &query, QStringView name)
{
    static const QString common[] = {
        QStringLiteral("tcp"),    QStringLiteral("xhttp"),  QStringLiteral("ws"),      QStringLiteral("grpc"),
        QStringLiteral("reality"), QStringLiteral("tls"),   QStringLiteral("none"),    QStringLiteral("chrome"),
        QStringLiteral("firefox"), QStringLiteral("safari"), QStringLiteral("random"), QStringLiteral("xtls-rprx-vision"),
        QStringLiteral("auto"),   QStringLiteral("packet-up"), QStringLiteral("stream-up"), QStringLiteral("stream-one"),
    };
    if (const std::optional<QStringView> plain = query.plainValue(name)) {
        for (const QString &token : common) {
            // Size and first character rule out nearly every token before the full comparison. No
            // token is empty, so an empty value fails on size before front() is reached; an empty
            // entry in the table would break that.
            if (token.size() == plain->size() && token.front() == plain->front() && *plain == token)
                return token;
        }
        // The view does not own its characters, so a value outside the table gets a string of its
        // own.
        return plain->toString();
    }
    return query.value(name);
}

// The optional texts of a record and their keys in its JSON form (the same names).
const std::vector<std::pair<const char *, std::optional<QString> ServerModel::Fields::*>> &textFields()
{
    using F = ServerModel::Fields;
    static const std::vector<std::pair<const char *, std::optional<QString> F::*>> fields = {
        {"encryption", &F::encryption},
        {"spider_x", &F::spider_x},
        {"mldsa65_verify", &F::mldsa65_verify},
        {"ech_config_list", &F::ech_config_list},
        {"pinned_peer_cert_sha256", &F::pinned_peer_cert_sha256},
        {"verify_peer_cert_by_name", &F::verify_peer_cert_by_name},
        {"service_name", &F::service_name},
        {"authority", &F::authority},
        {"header_type", &F::header_type},
    };
    return fields;
}

const std::vector<std::pair<const char *, std::optional<Json> ServerModel::Fields::*>> &objectFields()
{
    using F = ServerModel::Fields;
    static const std::vector<std::pair<const char *, std::optional<Json> F::*>> fields = {
        {"xhttp_extra", &F::xhttp_extra},
        {"finalmask", &F::finalmask},
    };
    return fields;
}

// A link's JSON parameter: an object, else nothing (a malformed one is logged, and the
// link is read without it).
std::optional<Json> jsonParameter(const UriParser::Form &query, QStringView name)
{
    const std::optional<QString> text = query.value(name);
    if (!text || text->isEmpty())
        return std::nullopt;
    try {
        Json value = JsonFields::parse(text->toUtf8());
        if (value.is_object())
            return value;
    } catch (const FormatError &) {
    }
    qCWarning(lcServerModel).noquote() << "ignoring the link's" << name << "parameter: not a JSON object";
    return std::nullopt;
}

std::optional<QString> nonEmpty(std::optional<QString> value)
{
    return value && !value->isEmpty() ? value : std::nullopt;
}
} // namespace

ServerModel ServerModel::fromJson(const Json &object)
{
    JsonFields::requireObject(object, "a server");
    Fields f;
    f.country_code = JsonFields::optionalString(object, "country_code");
    f.flag_emoji = JsonFields::optionalString(object, "flag_emoji");
    if ((!f.country_code || f.country_code->isEmpty()) && f.flag_emoji && !f.flag_emoji->isEmpty())
        f.country_code = country_flags::countryCodeFromFlagEmoji(f.flag_emoji);
    if (!f.flag_emoji || f.flag_emoji->isEmpty())
        f.flag_emoji = country_flags::flagEmojiFromCountryCode(f.country_code);

    f.id = JsonFields::requiredString(object, "id");
    f.uuid = JsonFields::string(object, "uuid", {});
    f.address = JsonFields::requiredString(object, "address");
    f.port = JsonFields::requiredInt(object, "port");
    f.region = JsonFields::requiredString(object, "region");
    f.protocol = JsonFields::string(object, "protocol", QStringLiteral("vless"));
    f.password = JsonFields::optionalString(object, "password");
    f.security = JsonFields::string(object, "security", QStringLiteral("reality"));
    f.flow = JsonFields::string(object, "flow", {});
    f.sni = JsonFields::string(object, "sni", {});
    f.public_key = JsonFields::string(object, "public_key", {});
    f.short_id = JsonFields::string(object, "short_id", {});
    f.vless_link = JsonFields::string(object, "vless_link", {});
    f.type = JsonFields::optionalString(object, "type");
    f.fingerprint = JsonFields::optionalString(object, "fingerprint");
    f.alpn = JsonFields::optionalString(object, "alpn");
    f.xhttp_path = JsonFields::optionalString(object, "xhttp_path");
    f.xhttp_hosts = JsonFields::optionalStringList(object, "xhttp_hosts");
    f.xhttp_mode = JsonFields::optionalString(object, "xhttp_mode");
    if (const auto it = object.find("xhttp_headers"); it != object.end() && !it->is_null()) {
        if (!it->is_object())
            throw FormatError(QStringLiteral("\"xhttp_headers\" must be an object, got %1")
                                  .arg(QLatin1String(it->type_name())));
        HeaderList headers;
        for (const auto &[name, value] : it->items())
            headers.append({JsonFields::fromStd(name), JsonFields::textForm(value)});
        f.xhttp_headers = std::move(headers);
    }
    for (const auto &[key, field] : textFields())
        f.*field = JsonFields::optionalString(object, key);
    for (const auto &[key, field] : objectFields())
        if (const auto it = object.find(key); it != object.end() && it->is_object())
            f.*field = *it;
    f.ping = JsonFields::optionalInt(object, "ping");
    f.is_favorite = JsonFields::boolean(object, "is_favorite", false);
    return ServerModel(std::move(f));
}

Json ServerModel::toJson() const
{
    Json object = Json::object();
    object["id"] = JsonFields::toStd(d.id);
    object["uuid"] = JsonFields::toStd(d.uuid);
    object["address"] = JsonFields::toStd(d.address);
    object["port"] = d.port;
    object["region"] = JsonFields::toStd(d.region);
    if (d.flag_emoji && !d.flag_emoji->isEmpty())
        object["flag_emoji"] = JsonFields::toStd(*d.flag_emoji);
    if (d.country_code && !d.country_code->isEmpty())
        object["country_code"] = JsonFields::toStd(*d.country_code);
    object["protocol"] = JsonFields::toStd(d.protocol);
    putOptional(object, "password", d.password);
    object["security"] = JsonFields::toStd(d.security);
    object["flow"] = JsonFields::toStd(d.flow);
    object["sni"] = JsonFields::toStd(d.sni);
    object["public_key"] = JsonFields::toStd(d.public_key);
    object["short_id"] = JsonFields::toStd(d.short_id);
    object["vless_link"] = JsonFields::toStd(d.vless_link);
    putOptional(object, "type", d.type);
    putOptional(object, "fingerprint", d.fingerprint);
    putOptional(object, "alpn", d.alpn);
    putOptional(object, "xhttp_path", d.xhttp_path);
    if (d.xhttp_hosts) {
        Json hosts = Json::array();
        for (const QString &host : *d.xhttp_hosts)
            hosts.push_back(JsonFields::toStd(host));
        object["xhttp_hosts"] = std::move(hosts);
    }
    putOptional(object, "xhttp_mode", d.xhttp_mode);
    if (d.xhttp_headers) {
        Json headers = Json::object();
        for (const auto &[name, value] : *d.xhttp_headers)
            headers[JsonFields::toStd(name)] = JsonFields::toStd(value);
        object["xhttp_headers"] = std::move(headers);
    }
    for (const auto &[key, field] : textFields())
        putOptional(object, key, d.*field);
    for (const auto &[key, field] : objectFields())
        if (d.*field)
            object[key] = *(d.*field);
    if (d.ping)
        object["ping"] = *d.ping;
    object["is_favorite"] = d.is_favorite;
    return object;
}

ServerModel ServerModel::fromVlessLink(const QString &link)
{
    try {
        static const QString scheme = QStringLiteral("vless://");
        if (!link.startsWith(scheme))
            throw FormatError(QStringLiteral("Invalid vless link: must start with vless://"));

        const qsizetype hash = link.indexOf(u'#', scheme.size());
        // The scheme stays: the URI parser wants it.
        const QStringView withoutFragment = hash < 0 ? QStringView(link) : QStringView(link).left(hash);
        QStringView rawFragment;
        if (hash >= 0) {
            const qsizetype nextHash = link.indexOf(u'#', hash + 1);
            rawFragment = QStringView(link).mid(hash + 1, nextHash < 0 ? -1 : nextHash - hash - 1);
        }

        QString name = rawFragment.isEmpty()
            ? unknownRegion
            : UriParser::decodeComponent(rawFragment).value_or(rawFragment.toString());
        Fields f;
        f.flag_emoji = _extractFlagEmoji(name);
        f.region = _extractNameWithoutFlag(std::move(name), f.flag_emoji);
        f.country_code = country_flags::countryCodeFromFlagEmoji(f.flag_emoji);
        qCDebug(lcServerModel) << "parsed name:" << f.region;

        const UriParser::Parts uri = UriParser::parse(withoutFragment);
        f.uuid = uri.authority.userInfo;
        if (f.uuid.isEmpty())
            throw FormatError(QStringLiteral("Invalid vless link: missing UUID"));
        f.address = uri.authority.host;
        f.port = uri.authority.port;
        if (f.address.isEmpty() || f.port <= 0)
            throw FormatError(QStringLiteral("Invalid vless link: invalid address or port"));

        const UriParser::Form query(uri.query);
        f.id = _deriveId(f.address, f.port, f.uuid);
        f.type = tokenValue(query, u"type").value_or(QStringLiteral("tcp"));
        const bool xhttp = f.type == QLatin1String("xhttp");
        // The transport's path and hosts: XHTTP's, WebSocket's, HTTPUpgrade's, TCP's HTTP header's.
        f.xhttp_path = xhttp ? query.value(u"path") : nonEmpty(query.value(u"path"));
        if (const auto host = query.value(u"host"); host && !host->isEmpty()) {
            QStringList hosts = host->split(u',');
            for (QString &piece : hosts)
                piece = piece.trimmed();
            f.xhttp_hosts = std::move(hosts);
        }
        if (f.type == QLatin1String("grpc")) {
            f.xhttp_mode = nonEmpty(tokenValue(query, u"mode"));
            f.service_name = nonEmpty(query.value(u"serviceName"));
            f.authority = nonEmpty(query.value(u"authority"));
        }
        if (f.type == QLatin1String("tcp") || f.type == QLatin1String("raw"))
            f.header_type = nonEmpty(tokenValue(query, u"headerType"));
        if (xhttp) {
            f.xhttp_mode = tokenValue(query, u"mode").value_or(QStringLiteral("stream-up"));
            f.xhttp_extra = jsonParameter(query, u"extra");
            HeaderList headers = query.withPrefix(u"header_");
            if (!headers.isEmpty())
                f.xhttp_headers = std::move(headers);
            qCDebug(lcServerModel) << "xhttp: path" << f.xhttp_path.value_or(QString()) << "mode" << *f.xhttp_mode;
        }
        qCDebug(lcServerModel) << "transport:" << *f.type;

        f.security = tokenValue(query, u"security").value_or(QStringLiteral("reality"));
        f.flow = tokenValue(query, u"flow").value_or(QString());
        f.sni = query.value(u"sni").value_or(QString());
        f.public_key = query.value(u"pbk").value_or(QString());
        f.short_id = query.value(u"sid").value_or(QString());
        f.fingerprint = tokenValue(query, u"fp").value_or(QStringLiteral("chrome"));
        f.alpn = nonEmpty(query.value(u"alpn"));
        f.encryption = nonEmpty(tokenValue(query, u"encryption"));
        f.spider_x = nonEmpty(query.value(u"spx"));
        f.mldsa65_verify = nonEmpty(query.value(u"pqv"));
        f.ech_config_list = nonEmpty(query.value(u"ech"));
        f.pinned_peer_cert_sha256 = nonEmpty(query.value(u"pcs"));
        f.verify_peer_cert_by_name = nonEmpty(query.value(u"vcn"));
        f.finalmask = jsonParameter(query, u"fm");
        f.protocol = QStringLiteral("vless");
        f.vless_link = link;
        return ServerModel(std::move(f));
    } catch (const FormatError &e) {
        throw FormatError(QStringLiteral("Failed to parse vless link: ") + e.message());
    }
}

// Relies on QString's implicit sharing: assigning the text found in the set drops this record's
// own buffer and points it at the common one. The content stays the same, so equality and hash do
// not change. The id, region and link are left out, as are the host and header lists.
void ServerModel::shareTextsWith(QSet<QString> &seen)
{
    const auto share = [&seen](QString &text) {
        if (text.isEmpty())
            return;
        if (const auto it = seen.constFind(text); it != seen.cend())
            text = *it;
        else
            seen.insert(text);
    };
    // The list holds pointers so that the fields themselves are replaced; a list of QString values
    // would only change copies.
    for (QString *text : {&d.uuid, &d.address, &d.protocol, &d.security, &d.flow, &d.sni, &d.public_key, &d.short_id})
        share(*text);
    for (std::optional<QString> *text : {&d.flag_emoji, &d.country_code, &d.password, &d.type, &d.fingerprint, &d.alpn,
                                         &d.xhttp_path, &d.xhttp_mode})
        if (*text)
            share(**text);
}

// toJson saves these ids, so changing the separators, the digest or the alphabet would give the
// same link an id that no longer matches a saved one.
QString ServerModel::_deriveId(const QString &host, int port, const QString &userId)
{
    // A digest of the whole host:port:user text, so that every server gets its own id:
    // the first 16 characters of its base64url form, which the first 12 bytes give.
    QVarLengthArray<char, 256> text;
    const auto append = [&text](QStringView piece) {
        // Pure ASCII has the same bytes in UTF-8, so it is narrowed in place without a temporary.
        // Both branches give the digest the same bytes for the same text.
        if (std::all_of(piece.begin(), piece.end(), [](QChar c) { return c.unicode() < 0x80; })) {
            const qsizetype start = text.size();
            text.resize(start + piece.size());
            std::transform(piece.begin(), piece.end(), text.data() + start, [](QChar c) { return char(c.unicode()); });
        } else {
            const QByteArray utf8 = piece.toUtf8();
            text.append(utf8.constData(), utf8.size());
        }
    };
    append(host);
    text.append(':');
    char digits[16];
    // An int takes at most 11 characters, so it fits in 16 with the terminator and the returned
    // length is exactly what was written.
    const int length = std::snprintf(digits, sizeof digits, "%d", port);
    text.append(digits, length);
    text.append(':');
    append(userId);
    const std::array<unsigned char, 32> digest = Sha256::digest(QByteArrayView(text.constData(), text.size()));

    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    QString id(16, Qt::Uninitialized);
    // Each group turns 3 bytes into 24 bits and then into four 6-bit indexes, highest first. Bytes
    // 4d 61 6e give 19, 22, 5 and 46, which is "TWFu". Four groups fill all 16 characters of the
    // uninitialized string.
    for (int group = 0; group < 4; ++group) {
        const unsigned bits = (unsigned(digest[3 * group]) << 16) | (unsigned(digest[3 * group + 1]) << 8)
            | unsigned(digest[3 * group + 2]);
        for (int i = 0; i < 4; ++i)
            id[4 * group + i] = QLatin1Char(alphabet[(bits >> (18 - 6 * i)) & 0x3f]);
    }
    return id;
}

std::optional<QString> ServerModel::_extractFlagEmoji(const QString &name)
{
    const QStringView trimmed = QStringView(name).trimmed();
    qsizetype end = 0;
    // The flag must stand alone as the first word: "🇩🇪 Berlin" has one, while in "🇩🇪Berlin" the
    // first word is 10 units long and fails the size test.
    while (end < trimmed.size() && !trimmed[end].isSpace())
        ++end;
    // Two regional indicators are two surrogate pairs.
    const QStringView firstPiece = trimmed.left(end);
    if (firstPiece.size() != 4 || !firstPiece[0].isHighSurrogate() || !firstPiece[1].isLowSurrogate()
        || !firstPiece[2].isHighSurrogate() || !firstPiece[3].isLowSurrogate())
        return std::nullopt;
    const char32_t first = QChar::surrogateToUcs4(firstPiece[0], firstPiece[1]);
    const char32_t second = QChar::surrogateToUcs4(firstPiece[2], firstPiece[3]);
    // The range test comes first because sharedFlag takes offsets from the letter A: for 🇩🇪 they
    // are 3 and 4.
    if (country_flags::isRegionalIndicator(first) && country_flags::isRegionalIndicator(second))
        return country_flags::sharedFlag(int(first - 0x1F1E6), int(second - 0x1F1E6));
    return std::nullopt;
}

QString ServerModel::_extractNameWithoutFlag(QString name, const std::optional<QString> &flag)
{
    const QStringView trimmed = QStringView(name).trimmed();
    if (trimmed.isEmpty())
        return unknownRegion;
    // Positions are counted in the untrimmed name, since that is the string cut at the end.
    qsizetype start = trimmed.data() - name.constData();
    if (flag && !flag->isEmpty() && trimmed.startsWith(*flag)) {
        start += flag->size();
        while (start < name.size() && name[start].isSpace())
            ++start;
    }
    // Works out to the end of the trimmed text, wherever start has moved. In " 🇩🇪  Berlin " the
    // trimmed part begins at 1 and has 12 units; start goes from 1 to 5 past the flag and to 7
    // past the spaces, so end = 7 + 12 - 6 = 13.
    const qsizetype end = start + trimmed.size() - (start - (trimmed.data() - name.constData()));
    // True when the name was only a flag, with or without spaces after it.
    if (end <= start)
        return unknownRegion;
    // The tail goes first: removing the front would shift the text and make end point too far.
    name.truncate(end);
    name.remove(0, start);
    return name;
}

std::optional<QString> ServerModel::effectiveFlagEmoji() const
{
    // The record's own flag wins over one derived from the country code; with neither there is no
    // flag.
    if (d.flag_emoji && !d.flag_emoji->isEmpty())
        return d.flag_emoji;
    if (d.country_code && !d.country_code->isEmpty())
        return country_flags::flagEmojiFromCountryCode(d.country_code);
    return std::nullopt;
}

ServerModel ServerModel::copyWith(bool isFavorite) const
{
    // operator== ignores the favourite mark, so the copy compares equal to this record and a
    // change of the mark cannot be noticed that way.
    Fields copy = d;
    copy.is_favorite = isFavorite;
    return ServerModel(std::move(copy));
}

QString ServerModel::toString() const
{
    // The uuid, the keys and the link stay out of this text.
    return QStringLiteral("ServerModel(id: ") + d.id + QStringLiteral(", region: ") + d.region
        + QStringLiteral(", address: ") + d.address + u':' + QString::number(d.port) + u')';
}

bool ServerModel::operator==(const ServerModel &o) const
{
    // Password, type, fingerprint, alpn, the xhttp hosts and headers, the ping and the favourite
    // mark take no part, so a new ping leaves a record equal to its former self.
    return d.id == o.d.id && d.uuid == o.d.uuid && d.address == o.d.address && d.port == o.d.port
        && d.region == o.d.region && d.flag_emoji == o.d.flag_emoji && d.country_code == o.d.country_code
        && d.protocol == o.d.protocol && d.security == o.d.security && d.flow == o.d.flow && d.sni == o.d.sni
        && d.public_key == o.d.public_key && d.short_id == o.d.short_id && d.vless_link == o.d.vless_link
        && d.xhttp_path == o.d.xhttp_path && d.xhttp_mode == o.d.xhttp_mode;
}

size_t qHash(const ServerModel &s, size_t seed) noexcept
{
    // Each result seeds the next step. A field hashed here but not compared above would let equal
    // records hash differently and be missed in a QSet or QHash.
    seed = qHashMulti(seed, s.id(), s.uuid(), s.address(), s.port(), s.region());
    seed = hashOptional(s.flag_emoji(), seed);
    seed = hashOptional(s.country_code(), seed);
    seed = qHashMulti(seed, s.protocol(), s.security(), s.flow(), s.sni(), s.public_key(), s.short_id(), s.vless_link());
    seed = hashOptional(s.xhttp_path(), seed);
    return hashOptional(s.xhttp_mode(), seed);
}

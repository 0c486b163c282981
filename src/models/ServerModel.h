#pragma once

#include <optional>
#include <utility>

#include <QHashFunctions>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "utils/Json.h"

// One VPN server: a VLESS endpoint with its transport and REALITY parameters, a display
// name, a flag, the last measured latency and a favourite mark. A value: only `ping` is
// ever changed in place (by the latency measurement of the list that holds it).
class ServerModel
{
public:
    using HeaderList = QList<std::pair<QString, QString>>; // in query order

    struct Fields
    {
        QString id;
        QString uuid;
        QString address;
        int port = 0;
        QString region;
        std::optional<QString> flag_emoji;
        std::optional<QString> country_code;
        QString protocol = QStringLiteral("vless");
        std::optional<QString> password;
        QString security = QStringLiteral("reality");
        QString flow;
        QString sni;
        QString public_key;
        QString short_id;
        QString vless_link;
        std::optional<QString> type;
        std::optional<QString> fingerprint;
        std::optional<QString> alpn;
        std::optional<QString> xhttp_path;
        std::optional<QStringList> xhttp_hosts;
        std::optional<QString> xhttp_mode;
        std::optional<HeaderList> xhttp_headers;
        // The link's other parameters, each as given (percent-decoded); none when absent.
        // The transport's path and hosts (WebSocket, HTTPUpgrade, TCP's HTTP header) are
        // kept in xhttp_path and xhttp_hosts, gRPC's mode in xhttp_mode, under the names
        // stored records already use.
        std::optional<QString> encryption;               // "encryption": VLESS Encryption
        std::optional<QString> spider_x;                 // "spx": REALITY's spiderX
        std::optional<QString> mldsa65_verify;           // "pqv": REALITY's mldsa65Verify
        std::optional<QString> ech_config_list;          // "ech"
        std::optional<QString> pinned_peer_cert_sha256;  // "pcs"
        std::optional<QString> verify_peer_cert_by_name; // "vcn"
        std::optional<QString> service_name;             // "serviceName": gRPC
        std::optional<QString> authority;                // "authority": gRPC
        std::optional<QString> header_type;              // "headerType": TCP's, "http" or "none"
        std::optional<Json> xhttp_extra;                 // "extra": XHTTP's, a JSON object
        std::optional<Json> finalmask;                   // "fm": streamSettings.finalmask, a JSON object
        std::optional<int> ping;
        bool is_favorite = false;
    };

    explicit ServerModel(Fields fields) : d(std::move(fields)) {}

    // Throws FormatError on a missing "id", "address", "port" or "region", or a value of
    // the wrong type.
    static ServerModel fromJson(const Json &object);
    Json toJson() const;

    // Throws FormatError whose text begins "Failed to parse vless link: ".
    static ServerModel fromVlessLink(const QString &link);

    const QString &id() const { return d.id; }
    const QString &uuid() const { return d.uuid; }
    const QString &address() const { return d.address; }
    int port() const { return d.port; }
    const QString &region() const { return d.region; }
    const std::optional<QString> &flag_emoji() const { return d.flag_emoji; }
    const std::optional<QString> &country_code() const { return d.country_code; }
    const QString &protocol() const { return d.protocol; }
    const std::optional<QString> &password() const { return d.password; }
    const QString &security() const { return d.security; }
    const QString &flow() const { return d.flow; }
    const QString &sni() const { return d.sni; }
    const QString &public_key() const { return d.public_key; }
    const QString &short_id() const { return d.short_id; }
    const QString &vless_link() const { return d.vless_link; }
    const std::optional<QString> &type() const { return d.type; }
    const std::optional<QString> &fingerprint() const { return d.fingerprint; }
    const std::optional<QString> &alpn() const { return d.alpn; }
    const std::optional<QString> &xhttp_path() const { return d.xhttp_path; }
    const std::optional<QStringList> &xhttp_hosts() const { return d.xhttp_hosts; }
    const std::optional<QString> &xhttp_mode() const { return d.xhttp_mode; }
    const std::optional<HeaderList> &xhttp_headers() const { return d.xhttp_headers; }
    std::optional<int> ping() const { return d.ping; }
    bool is_favorite() const { return d.is_favorite; }
    const Fields &fields() const { return d; }

    // The flag to show: flag_emoji, else the flag of country_code, else none.
    std::optional<QString> effectiveFlagEmoji() const;

    // Makes this server's connection texts (user id, host, security, transport, keys...)
    // the equal ones already in `seen`, and adds those that are not: a list parsed from
    // thousands of links, each server passed through one set, holds each repeated value
    // once instead of once per server.
    void shareTextsWith(QSet<QString> &seen);

    ServerModel copyWith(bool isFavorite) const;
    void setPing(std::optional<int> milliseconds) { d.ping = milliseconds; }

    QString toString() const;

    // Over id, uuid, address, port, region, flag_emoji, country_code, protocol, security,
    // flow, sni, public_key, short_id, vless_link, xhttp_path and xhttp_mode: a copy with
    // another ping or favourite mark is equal.
    bool operator==(const ServerModel &other) const;

private:
    static std::optional<QString> _extractFlagEmoji(const QString &name);
    // Takes the name by value: the result reuses its storage.
    static QString _extractNameWithoutFlag(QString name, const std::optional<QString> &flag);
    static QString _deriveId(const QString &host, int port, const QString &userId);

    Fields d;
};

size_t qHash(const ServerModel &server, size_t seed = 0) noexcept;

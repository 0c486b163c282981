#pragma once

#include <optional>

#include <QHashFunctions>
#include <QString>
#include <QStringList>

#include "models/ServerModel.h"

// The outbound parameters of one server, whatever its protocol.
struct VlessConfig
{
    QString id; // the user id
    QString address;
    int port = 0;
    QString security; // for Shadowsocks the cipher method
    QString flow;
    QString sni;
    QString publicKey;
    QString shortId;
    std::optional<QString> fingerprint;
    std::optional<QString> network;
    std::optional<QString> password;
    QString protocol;
    std::optional<QString> path;
    std::optional<QStringList> hosts;
    std::optional<QString> mode;
    std::optional<ServerModel::HeaderList> headers;
    std::optional<QString> alpn; // a comma list
    std::optional<QString> encryption;
    std::optional<QString> spiderX;
    std::optional<QString> mldsa65Verify;
    std::optional<QString> echConfigList;
    std::optional<QString> pinnedPeerCertSha256;
    std::optional<QString> verifyPeerCertByName;
    std::optional<QString> serviceName;
    std::optional<QString> authority;
    std::optional<QString> headerType;
    std::optional<Json> xhttpExtra;
    std::optional<Json> finalmask;

    static VlessConfig fromServer(const ServerModel &server);

    // The user id is left out: this text may reach a log.
    QString toString() const;
    // Over id, address, port, security, flow, sni, publicKey, shortId, path and mode.
    bool operator==(const VlessConfig &other) const;
};

size_t qHash(const VlessConfig &config, size_t seed = 0) noexcept;

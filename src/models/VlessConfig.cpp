#include "models/VlessConfig.h"

VlessConfig VlessConfig::fromServer(const ServerModel &s)
{
    const ServerModel::Fields &f = s.fields();
    return {s.uuid(), s.address(), s.port(), s.security(), s.flow(), s.sni(), s.public_key(), s.short_id(),
            s.fingerprint(), s.type(), s.password(), s.protocol(), s.xhttp_path(), s.xhttp_hosts(), s.xhttp_mode(),
            s.xhttp_headers(), s.alpn(), f.encryption, f.spider_x, f.mldsa65_verify, f.ech_config_list,
            f.pinned_peer_cert_sha256, f.verify_peer_cert_by_name, f.service_name, f.authority, f.header_type,
            f.xhttp_extra, f.finalmask};
}

QString VlessConfig::toString() const
{
    return QStringLiteral("VlessConfig(address: ") + address + u':' + QString::number(port) + QStringLiteral(", sni: ")
        + sni + QStringLiteral(", security: ") + security + u')';
}

bool VlessConfig::operator==(const VlessConfig &o) const
{
    return id == o.id && address == o.address && port == o.port && security == o.security && flow == o.flow
        && sni == o.sni && publicKey == o.publicKey && shortId == o.shortId && path == o.path && mode == o.mode;
}

size_t qHash(const VlessConfig &c, size_t seed) noexcept
{
    seed = qHashMulti(seed, c.id, c.address, c.port, c.security, c.flow, c.sni, c.publicKey, c.shortId);
    // has_value() is hashed too, so an absent path and an empty one, which compare unequal, feed
    // different input.
    return qHashMulti(seed, c.path.has_value(), c.path.value_or(QString()), c.mode.has_value(), c.mode.value_or(QString()));
}

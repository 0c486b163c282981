#include "models/CoreVersion.h"

#include <tuple>

#include <QRegularExpression>

std::optional<CoreVersion> CoreVersion::fromOutput(const QString &output)
{
    static const QRegularExpression line(QStringLiteral("^\\s*(Xray|V2Ray|v2ray)\\s+v?(\\d+)\\.(\\d+)(?:\\.(\\d+))?"),
                                         QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(output);
    if (!match.hasMatch())
        return std::nullopt;
    CoreVersion version;
    version.name = match.captured(1).compare(QLatin1String("xray"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Xray")
                                                                                               : QStringLiteral("V2Ray");
    version.major = match.captured(2).toInt();
    version.minor = match.captured(3).toInt();
    version.patch = match.captured(4).toInt();
    return version;
}

bool CoreVersion::supports(const QString &network, const QString &security) const
{
    static const QStringList xrayNetworks{"tcp", "raw", "ws", "grpc", "xhttp", "splithttp", "httpupgrade", "kcp", "mkcp"};
    static const QStringList v2rayNetworks{"tcp", "ws", "grpc", "kcp", "mkcp", "quic", "http", "h2", "domainsocket"};
    static const QStringList xraySecurity{"none", "tls", "reality"};
    static const QStringList v2raySecurity{"none", "tls"};
    const QString transport = network.isEmpty() ? QStringLiteral("tcp") : network.toLower();
    const QString protection = security.isEmpty() ? QStringLiteral("none") : security.toLower();
    if (isXray())
        return xrayNetworks.contains(transport) && xraySecurity.contains(protection);
    return v2rayNetworks.contains(transport) && v2raySecurity.contains(protection);
}

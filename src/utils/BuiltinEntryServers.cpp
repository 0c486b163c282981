/*
 * Turns the share links compiled into the build into server records and merges them into an
 * existing list. The overloads without a link list pass links() to those that take one, so both
 * routes parse and compare alike. Nothing is cached: each merge parses the links again.
 */
#include "utils/BuiltinEntryServers.h"

#include <algorithm>

#include "utils/BuildSettings.h"
#include "utils/FormatError.h"
#include "utils/LogCategories.h"

QStringList BuiltinEntryServers::links()
{
    QStringList result;
    // The size is passed explicitly because a string_view need not end in a null byte.
    for (const std::string_view link : BuildSettings::builtinEntryLinks)
        result.append(QString::fromUtf8(link.data(), qsizetype(link.size())));
    return result;
}

QList<ServerModel> BuiltinEntryServers::buildLegacyServers()
{
    return buildLegacyServers(links());
}

QList<ServerModel> BuiltinEntryServers::buildLegacyServers(const QStringList &links)
{
    QList<ServerModel> servers;
    for (qsizetype i = 0; i < links.size(); ++i) {
        try {
            // Thrown inside the try, so a link with another scheme is logged and skipped like one
            // that fails to parse, and the rest still load.
            if (!links[i].startsWith(QLatin1String("vless://")))
                throw FormatError(QStringLiteral("not a VLESS link"));
            ServerModel::Fields fields = ServerModel::fromVlessLink(links[i]).fields();
            fields.region = QStringLiteral("[ОБХОД БС] ") + fields.region;
            fields.ping = std::nullopt;
            fields.is_favorite = false;
            servers.append(ServerModel(std::move(fields)));
        } catch (const FormatError &e) {
            // The link itself carries a user id: name its position only.
            qCWarning(lcBuiltinServers) << "built-in entry link" << i + 1 << "skipped:" << e.message();
        }
    }
    return servers;
}

QList<ServerModel> BuiltinEntryServers::mergeIntoLegacyServers(const QList<ServerModel> &servers)
{
    return mergeIntoLegacyServers(servers, links());
}

QList<ServerModel> BuiltinEntryServers::mergeIntoLegacyServers(const QList<ServerModel> &servers,
                                                               const QStringList &links)
{
    QList<ServerModel> result = servers;
    for (const ServerModel &builtin : buildLegacyServers(links)) {
        // The search covers `result` as it grows, so of two built-in links with the same uuid,
        // address and port only the first is added.
        const bool known = std::any_of(result.cbegin(), result.cend(), [&](const ServerModel &s) {
            return s.id() == builtin.id()
                || (s.uuid() == builtin.uuid() && s.address() == builtin.address() && s.port() == builtin.port());
        });
        if (!known)
            result.append(builtin);
    }
    return result;
}

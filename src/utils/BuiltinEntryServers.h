#pragma once

#include <QList>
#include <QStringList>

#include "models/ServerModel.h"

// The entry servers every build carries (a build setting), listed after the
// subscription's own servers.
class BuiltinEntryServers
{
public:
    // The build's links.
    static QStringList links();

    // Records built from `links`, region prefixed with "[ОБХОД БС] ", no ping, not a
    // favourite. A link that fails is skipped.
    static QList<ServerModel> buildLegacyServers();
    static QList<ServerModel> buildLegacyServers(const QStringList &links);

    // A copy of `servers` followed by the built-in servers it does not hold yet (same id,
    // or same uuid, address and port).
    static QList<ServerModel> mergeIntoLegacyServers(const QList<ServerModel> &servers);
    static QList<ServerModel> mergeIntoLegacyServers(const QList<ServerModel> &servers, const QStringList &links);
};

/*
 * Selects the server at once, then starts a switch only if connected to a different server with no
 * other action running.
 */
#include "ui/utils/ServerChoice.h"

#include "providers/ServerProvider.h"
#include "providers/VpnProvider.h"
#include "utils/DetachedTask.h"

void ServerChoice::pick(ServerProvider &servers, VpnProvider *connection, const ServerModel &server)
{
    servers.selectServer(server);
    if (!connection)
        return;
    const std::optional<ServerModel> current = connection->currentServer();
    if (!connection->isConnected() || connection->isActionInProgress() || (current && current->id() == server.id()))
        return;
    // The lambda captures nothing because the coroutine outlives it: parameters live in the
    // coroutine's frame, and `server` is copied there since the caller's reference may end first.
    DetachedTask::start([](VpnProvider *vpn, ServerModel chosen) -> QCoro::Task<> { co_await vpn->connect(std::move(chosen)); }(
                            connection, server),
                        QStringLiteral("switch servers"));
}

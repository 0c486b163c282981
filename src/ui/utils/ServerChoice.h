#pragma once

class ServerModel;
class ServerProvider;
class VpnProvider;

// What picking a server in a list does, the same in every list: it becomes the selected
// server and, while connected to another one, the connection moves to it (none with a
// null `connection`).
class ServerChoice
{
public:
    static void pick(ServerProvider &servers, VpnProvider *connection, const ServerModel &server);
};

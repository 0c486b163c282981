#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtGlobal>

// A listening TCP socket on 127.0.0.1 that never accepts: the kernel completes up to
// `backlog` handshakes on its own and drops further connection attempts silently.
class RawListener
{
public:
    explicit RawListener(int backlog)
    {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = loopback(0);
        ::bind(_fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(_fd, backlog);
        socklen_t length = sizeof address;
        ::getsockname(_fd, reinterpret_cast<sockaddr *>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~RawListener() { ::close(_fd); }
    RawListener(const RawListener &) = delete;
    RawListener &operator=(const RawListener &) = delete;

    static sockaddr_in loopback(quint16 port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        return address;
    }

    quint16 port = 0;

private:
    int _fd = -1;
};

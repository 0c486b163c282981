/*
 * Makes one TCP connection attempt without blocking. The constructor ends connected, failed or
 * pending; while pending, the owner waits for writability and calls check(), which settles the
 * state once. The descriptor stays open after a failure too, until the destructor closes it.
 */
#include "platform/ConnectAttempt.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

ConnectAttempt::ConnectAttempt(const QHostAddress &address, quint16 port)
{
    sockaddr_storage storage{};
    socklen_t length = 0;
    bool ok = false;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto *in = reinterpret_cast<sockaddr_in *>(&storage);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        // Qt gives the IPv4 address in host byte order, the socket structure needs network order;
        // the IPv6 bytes below are in network order already.
        in->sin_addr.s_addr = htonl(address.toIPv4Address(&ok));
        length = sizeof(sockaddr_in);
    } else if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto *in6 = reinterpret_cast<sockaddr_in6 *>(&storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&in6->sin6_addr, bytes.c, sizeof(bytes.c));
        in6->sin6_scope_id = address.scopeId().toUInt();
        length = sizeof(sockaddr_in6);
        ok = true;
    }
    if (!ok) {
        // _socket is still -1 here, so the destructor has nothing to close.
        fail(EAFNOSUPPORT);
        return;
    }
    const int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        fail(errno);
        return;
    }
    _socket = fd;
    // EINPROGRESS is the usual result and leaves the state pending; any other error is final at
    // once.
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&storage), length) == 0)
        _state = State::connected;
    else if (errno != EINPROGRESS)
        fail(errno);
}

ConnectAttempt::~ConnectAttempt()
{
    if (_socket < 0)
        return;
    // Lingering switched on with zero seconds makes close() drop the connection with a reset, so
    // no socket is left in TIME_WAIT.
    const linger reset{1, 0};
    ::setsockopt(int(_socket), SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
    ::close(int(_socket));
}

QList<QSocketNotifier::Type> ConnectAttempt::outcomeNotifiers()
{
    return {QSocketNotifier::Write};
}

ConnectAttempt::State ConnectAttempt::check()
{
    if (_state != State::pending)
        return _state;
    int code = 0;
    socklen_t length = sizeof(code);
    // Reading SO_ERROR also clears it, so the outcome is kept in _state and _error, and later
    // calls return early.
    if (::getsockopt(int(_socket), SOL_SOCKET, SO_ERROR, &code, &length) != 0)
        code = errno;
    if (code != 0) {
        fail(code);
        return _state;
    }
    // Writable without an error: connected, unless the handshake has not ended yet.
    sockaddr_storage peer{};
    socklen_t peerLength = sizeof(peer);
    // Fails while there is no peer yet: the state then stays pending and check() can be called
    // again.
    if (::getpeername(int(_socket), reinterpret_cast<sockaddr *>(&peer), &peerLength) == 0)
        _state = State::connected;
    return _state;
}

void ConnectAttempt::fail(int code)
{
    _state = State::failed;
    _error = qt_error_string(code);
}

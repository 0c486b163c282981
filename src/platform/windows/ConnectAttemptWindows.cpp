/*
 * Runs one non-blocking TCP connect and reports how it went. The constructor starts it and may
 * already settle it as connected or failed; otherwise it stays pending, and check() asks the
 * socket when one of the outcome notifiers fires or a caller polls. A settled state is final, and
 * the destructor closes whatever socket was opened.
 */
#include "platform/ConnectAttempt.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>

namespace {
// Qt's network module starts Winsock for its own sockets; this does not rely on it.
bool winsockStarted()
{
    // Runs once per process, on first use; a failed start is remembered too and not tried again.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}
} // namespace

ConnectAttempt::ConnectAttempt(const QHostAddress &address, quint16 port)
{
    if (!winsockStarted()) {
        fail(WSASYSNOTREADY);
        return;
    }
    sockaddr_storage storage{};
    int length = 0;
    bool ok = false;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto *in = reinterpret_cast<sockaddr_in *>(&storage);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        // toIPv4Address() gives host byte order, so it is swapped here; the IPv6 bytes below are
        // already in network order.
        in->sin_addr.s_addr = htonl(address.toIPv4Address(&ok));
        length = sizeof(sockaddr_in);
    } else if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto *in6 = reinterpret_cast<sockaddr_in6 *>(&storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&in6->sin6_addr, bytes.c, sizeof(bytes.c));
        in6->sin6_scope_id = address.scopeId().toULong();
        length = sizeof(sockaddr_in6);
        ok = true;
    }
    if (!ok) {
        fail(WSAEAFNOSUPPORT);
        return;
    }
    const SOCKET socket = ::WSASocketW(storage.ss_family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET) {
        fail(WSAGetLastError());
        return;
    }
    // Stored before the next steps, so that the destructor closes the socket even if one of them
    // fails.
    _socket = qintptr(socket);
    u_long nonBlocking = 1;
    if (::ioctlsocket(socket, FIONBIO, &nonBlocking) != 0) {
        fail(WSAGetLastError());
        return;
    }
    // WSAEWOULDBLOCK is the normal answer of a non-blocking connect: the state then stays pending.
    if (::connect(socket, reinterpret_cast<const sockaddr *>(&storage), length) == 0)
        _state = State::connected;
    else if (const int code = WSAGetLastError(); code != WSAEWOULDBLOCK)
        fail(code);
}

ConnectAttempt::~ConnectAttempt()
{
    if (_socket < 0)
        return;
    // Lingering for zero seconds makes closesocket() reset the connection at once instead of
    // closing it gracefully in the background.
    const linger reset{1, 0};
    ::setsockopt(SOCKET(_socket), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&reset), sizeof(reset));
    ::closesocket(SOCKET(_socket));
}

QList<QSocketNotifier::Type> ConnectAttempt::outcomeNotifiers()
{
    return {QSocketNotifier::Write, QSocketNotifier::Exception};
}

ConnectAttempt::State ConnectAttempt::check()
{
    if (_state != State::pending)
        return _state;
    int code = 0;
    int length = sizeof(code);
    if (::getsockopt(SOCKET(_socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&code), &length) != 0)
        code = WSAGetLastError();
    // Reading SO_ERROR clears it, so the code is kept through fail() and later calls return the
    // stored state.
    if (code != 0) {
        fail(code);
        return _state;
    }
    sockaddr_storage peer{};
    int peerLength = sizeof(peer);
    // No error does not yet mean connected: a peer address exists only once the connection is
    // made.
    if (::getpeername(SOCKET(_socket), reinterpret_cast<sockaddr *>(&peer), &peerLength) == 0) {
        _state = State::connected;
        return _state;
    }
    // Not connected and no error kept: Wine hands a failed attempt's error to the event it
    // reports, not to SO_ERROR. The socket is then closed for good.
    WSAPOLLFD poll{SOCKET(_socket), POLLWRNORM, 0};
    if (::WSAPoll(&poll, 1, 0) == 1 && (poll.revents & (POLLERR | POLLHUP))) {
        _state = State::failed;
        _error = QStringLiteral("the connection failed");
    }
    return _state;
}

void ConnectAttempt::fail(int code)
{
    _state = State::failed;
    _error = qt_error_string(code);
}

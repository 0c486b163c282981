// A stand-in for the core in Windows test runs (no Windows build of the core can be had
// here): listens on the core's local ports (SOCKS 10808, HTTP 10809), closes every
// connection it accepts, and runs until it is ended. The configuration is not read.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>

int main()
{
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return 1;
    SOCKET listeners[2] = {INVALID_SOCKET, INVALID_SOCKET};
    const unsigned short ports[2] = {10808, 10809};
    for (int i = 0; i < 2; ++i) {
        listeners[i] = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(ports[i]);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (listeners[i] == INVALID_SOCKET || bind(listeners[i], reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0
            || listen(listeners[i], SOMAXCONN) != 0) {
            std::fprintf(stderr, "Failed to start: port %u is busy\n", ports[i]);
            return 1;
        }
    }
    std::printf("stand-in core started\n");
    std::fflush(stdout);
    for (;;) {
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(listeners[0], &ready);
        FD_SET(listeners[1], &ready);
        if (select(0, &ready, nullptr, nullptr, nullptr) == SOCKET_ERROR)
            return 1;
        for (SOCKET listener : listeners) {
            if (FD_ISSET(listener, &ready)) {
                const SOCKET accepted = accept(listener, nullptr, nullptr);
                if (accepted != INVALID_SOCKET)
                    closesocket(accepted);
            }
        }
    }
}

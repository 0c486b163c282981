#pragma once

#include <array>

#include <QByteArrayView>

// SHA-256 of a short text: the server id of every link of a subscription is one digest of
// its address, port and user id (a few dozen bytes), so Qt's own implementation does: a
// 10,000-link list costs a few milliseconds, and the client needs no crypto library of its
// own beside the one the TLS backend brings.
class Sha256
{
public:
    static std::array<unsigned char, 32> digest(QByteArrayView data);
};

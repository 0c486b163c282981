#pragma once

#include <array>

#include <QByteArrayView>

// SHA-256 through OpenSSL's libcrypto, which uses the processor's SHA instructions where
// there are some: several times faster than QCryptographicHash, and the server id of
// every link of a subscription is one digest.
class Sha256
{
public:
    static std::array<unsigned char, 32> digest(QByteArrayView data);
};

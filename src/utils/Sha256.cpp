#include "utils/Sha256.h"

#include <algorithm>

#include <QCryptographicHash>

std::array<unsigned char, 32> Sha256::digest(QByteArrayView data)
{
    // One hasher per thread, reset for each text: setting one up costs more than a digest.
    thread_local QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.reset();
    hash.addData(data);
    const QByteArrayView digest = hash.resultView();
    std::array<unsigned char, 32> result{};
    std::copy_n(reinterpret_cast<const unsigned char *>(digest.data()), result.size(), result.begin());
    return result;
}

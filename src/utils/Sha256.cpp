#include "utils/Sha256.h"

#include <algorithm>

#include <QCryptographicHash>

std::array<unsigned char, 32> Sha256::digest(QByteArrayView data)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(data);
    const QByteArrayView digest = hash.resultView();
    std::array<unsigned char, 32> result{};
    std::copy_n(reinterpret_cast<const unsigned char *>(digest.data()), result.size(), result.begin());
    return result;
}

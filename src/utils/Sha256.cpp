#include "utils/Sha256.h"

#include <stdexcept>

#include <openssl/evp.h>

std::array<unsigned char, 32> Sha256::digest(QByteArrayView data)
{
    // Fetched once: an implicit fetch on every call costs as much as the digest itself.
    static EVP_MD *const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    std::array<unsigned char, 32> result{};
    unsigned int size = 0;
    if (!sha256 || !EVP_Digest(data.data(), size_t(data.size()), result.data(), &size, sha256, nullptr) || size != 32)
        throw std::runtime_error("SHA-256 is not available");
    return result;
}

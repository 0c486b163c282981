#include <cstddef>
#include <cstdint>

#include "models/ServerModel.h"
#include "utils/FormatError.h"
#include "utils/JsonFields.h"

// A link either fails with FormatError or gives a record that survives its own JSON form.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString link = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const ServerModel server = ServerModel::fromVlessLink(link);
        if (server.id().size() != 16 || server.port() <= 0 || server.port() > 65535 || server.address().isEmpty())
            __builtin_trap();
        const ServerModel back = ServerModel::fromJson(JsonFields::parse(JsonFields::toCompactText(server.toJson())));
        if (!(back == server))
            __builtin_trap();
    } catch (const FormatError &) {
    }
    return 0;
}

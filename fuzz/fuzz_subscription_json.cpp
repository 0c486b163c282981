#include <cstddef>
#include <cstdint>

#include "models/SubscriptionResponse.h"
#include "utils/FormatError.h"
#include "utils/JsonFields.h"

// Stored or received text either fails with FormatError or gives a record whose JSON
// form reads back to the same JSON form.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        const Json json = JsonFields::parse(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
        const Json written = SubscriptionResponse::fromJson(json).toJson();
        if (SubscriptionResponse::fromJson(JsonFields::parse(JsonFields::toCompactText(written))).toJson() != written)
            __builtin_trap();
    } catch (const FormatError &) {
    }
    return 0;
}

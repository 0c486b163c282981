/*
 * Reads typed values out of parsed JSON and turns every mismatch into a FormatError that names the
 * key. The readers look a key up through member(), which treats null like a missing key. The
 * optional readers report that as none, and the required and fallback readers are mostly built on
 * them. A fallback therefore replaces a missing or null value, while one of the wrong type still
 * throws. The writers replace invalid UTF-8 instead of throwing.
 */
#include "utils/JsonFields.h"

#include <limits>

#include "utils/FormatError.h"

Json JsonFields::parse(QByteArrayView text)
{
    try {
        // Only the library's own exceptions are translated, so callers need to catch just
        // FormatError for bad input.
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception &e) {
        throw FormatError(std::string("invalid JSON: ") + e.what());
    }
}

QByteArray JsonFields::toCompactText(const Json &value)
{
    return QByteArray::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QByteArray JsonFields::toIndentedText(const Json &value)
{
    return QByteArray::fromStdString(value.dump(2, ' ', false, Json::error_handler_t::replace));
}

// Returns its argument, so the check can be wrapped around an expression; the reference lives only
// as long as `value` does.
const Json &JsonFields::requireObject(const Json &value, const char *what)
{
    if (!value.is_object())
        throw FormatError(QStringLiteral("%1 must be a JSON object, got %2")
                              .arg(QLatin1String(what), QLatin1String(value.type_name())));
    return value;
}

const Json *JsonFields::member(const Json &object, const char *key)
{
    // On a value that is not an object, find() returns end(), so every key counts as missing
    // there.
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

// Always throws, which is why callers go on without a return after it.
void JsonFields::wrongType(const char *key, const char *expected, const Json &value)
{
    throw FormatError(QStringLiteral("\"%1\" must be %2, got %3")
                          .arg(QLatin1String(key), QLatin1String(expected), QLatin1String(value.type_name())));
}

QString JsonFields::requiredString(const Json &object, const char *key)
{
    // A null value ends up here as missing, not as a wrong type.
    const auto value = optionalString(object, key);
    if (!value)
        throw FormatError(QStringLiteral("required key \"%1\" is missing").arg(QLatin1String(key)));
    return *value;
}

std::optional<QString> JsonFields::optionalString(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        wrongType(key, "a string", *value);
    return fromStd(value->get_ref<const std::string &>());
}

QString JsonFields::string(const Json &object, const char *key, const QString &fallback)
{
    return optionalString(object, key).value_or(fallback);
}

int JsonFields::requiredInt(const Json &object, const char *key)
{
    const auto value = optionalInt(object, key);
    if (!value)
        throw FormatError(QStringLiteral("required key \"%1\" is missing").arg(QLatin1String(key)));
    return *value;
}

std::optional<int> JsonFields::optionalInt(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (!value)
        return std::nullopt;
    // Tested first because is_number_integer() is also true for unsigned values:
    // 18446744073709551615 read as int64 would become -1 and pass the range check.
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        if (number > std::uint64_t(std::numeric_limits<int>::max()))
            wrongType(key, "an integer in range", *value);
        return int(number);
    }
    // The parser stores negative whole numbers as signed, so they are handled here.
    if (value->is_number_integer()) {
        const auto number = value->get<std::int64_t>();
        if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
            wrongType(key, "an integer in range", *value);
        return int(number);
    }
    // Numbers with a fraction or exponent end here, even 5.0.
    wrongType(key, "an integer", *value);
}

int JsonFields::integer(const Json &object, const char *key, int fallback)
{
    return optionalInt(object, key).value_or(fallback);
}

bool JsonFields::boolean(const Json &object, const char *key, bool fallback)
{
    const Json *value = member(object, key);
    if (!value)
        return fallback;
    if (!value->is_boolean())
        wrongType(key, "a boolean", *value);
    return value->get<bool>();
}

std::optional<QStringList> JsonFields::optionalStringList(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_array())
        wrongType(key, "a list of strings", *value);
    QStringList list;
    list.reserve(qsizetype(value->size()));
    for (const Json &entry : *value) {
        // One entry of another type, null included, rejects the whole list; the message gives that
        // entry's type.
        if (!entry.is_string())
            wrongType(key, "a list of strings", entry);
        list.append(fromStd(entry.get_ref<const std::string &>()));
    }
    return list;
}

// Unlike optionalStringList(), accepts entries of any type and gives an empty list for a missing
// key: [1, "a", true] becomes "1", "a", "true".
QStringList JsonFields::textList(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (!value)
        return {};
    if (!value->is_array())
        wrongType(key, "a list", *value);
    QStringList list;
    list.reserve(qsizetype(value->size()));
    for (const Json &entry : *value)
        list.append(textForm(entry));
    return list;
}

QString JsonFields::textForm(const Json &value)
{
    // Strings are returned without quotes, which dump() would add; other values become compact
    // JSON text, so null gives "null".
    if (value.is_string())
        return fromStd(value.get_ref<const std::string &>());
    return fromStd(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

#include "utils/country_flags.h"

#include <algorithm>
#include <array>
#include <string_view>

#include <QList>

namespace country_flags {

namespace {
constexpr std::array<std::string_view, 52> supportedCodes = {
    "US", "RU", "NL", "DE", "FI", "GB", "FR", "ES", "IT", "SE", "NO", "DK", "PL",
    "CZ", "CH", "AT", "BE", "IE", "PT", "GR", "TR", "UA", "KZ", "CN", "HK", "SG",
    "JP", "KR", "TW", "IN", "AE", "SA", "IL", "CA", "AU", "NZ", "BR", "AR", "CL",
    "MX", "TH", "VN", "MY", "ID", "PH", "RO", "HU", "BG", "SK", "LT", "LV", "EE",
};

constexpr char32_t regionalIndicatorA = 0x1F1E6;
} // namespace

std::optional<QString> flagEmojiFromCountryCode(const std::optional<QString> &code)
{
    if (!code || code->isEmpty())
        return std::nullopt;
    const QByteArray upper = code->toUpper().toLatin1();
    const bool supported = std::find(supportedCodes.begin(), supportedCodes.end(),
                                     std::string_view(upper.constData(), size_t(upper.size())))
                           != supportedCodes.end();
    if (!supported)
        return std::nullopt;
    const char32_t flag[2] = {regionalIndicatorA + char32_t(upper[0] - 'A'),
                              regionalIndicatorA + char32_t(upper[1] - 'A')};
    return QString::fromUcs4(flag, 2);
}

std::optional<QString> countryCodeFromFlagEmoji(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    QString letters;
    for (const char32_t codePoint : text->toUcs4()) {
        if (!isRegionalIndicator(codePoint))
            continue;
        if (letters.size() == 2)
            return std::nullopt;
        letters.append(QChar(char16_t('A' + (codePoint - regionalIndicatorA))));
    }
    if (letters.size() != 2)
        return std::nullopt;
    return letters;
}

std::optional<QString> flagAssetPathFromCountryCode(const std::optional<QString> &code)
{
    if (!code || code->isEmpty())
        return std::nullopt;
    return QStringLiteral("icons/flags/png/2.5x/") + code->toLower() + QStringLiteral(".png");
}

} // namespace country_flags

#pragma once

#include <optional>

#include <QString>

// Country codes, flag emoji and flag image paths. None of these fail: unknown input
// gives no value.
namespace country_flags {

// The flag of one of the 52 supported countries (code in any case), or none.
std::optional<QString> flagEmojiFromCountryCode(const std::optional<QString> &code);
// The two letters of the regional indicators in the text, when there are exactly two.
std::optional<QString> countryCodeFromFlagEmoji(const std::optional<QString> &text);
// "icons/flags/png/2.5x/<code in lower case>.png"; whether the image exists is not checked.
std::optional<QString> flagAssetPathFromCountryCode(const std::optional<QString> &code);

// The flag made of two regional indicators, letters 0 to 25 ("A" to "Z"), as one shared
// text: a subscription repeats a few countries thousands of times.
const QString &sharedFlag(int first, int second);

// True for U+1F1E6 .. U+1F1FF.
constexpr bool isRegionalIndicator(char32_t codePoint)
{
    return codePoint >= 0x1F1E6 && codePoint <= 0x1F1FF;
}

} // namespace country_flags

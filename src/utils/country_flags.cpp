/*
 * Translates between two-letter codes, flag emoji and image paths. A flag is two regional
 * indicator symbols, each a fixed distance from its letter, so both directions work with letter
 * numbers 0 to 25. These index tables holding every pair, built on first use, from which the
 * returned strings share their text.
 */
#include "utils/country_flags.h"

#include <algorithm>
#include <array>
#include <string_view>


namespace country_flags {

namespace {
// Upper case only, since the lookup compares exactly after raising the case of the input.
constexpr std::array<std::string_view, 52> supportedCodes = {
    "US", "RU", "NL", "DE", "FI", "GB", "FR", "ES", "IT", "SE", "NO", "DK", "PL",
    "CZ", "CH", "AT", "BE", "IE", "PT", "GR", "TR", "UA", "KZ", "CN", "HK", "SG",
    "JP", "KR", "TW", "IN", "AE", "SA", "IL", "CA", "AU", "NZ", "BR", "AR", "CL",
    "MX", "TH", "VN", "MY", "ID", "PH", "RO", "HU", "BG", "SK", "LT", "LV", "EE",
};

constexpr char32_t regionalIndicatorA = 0x1F1E6;

// Every pair of letters, made once: indexed by 26 * first + second.
template<typename Make>
std::array<QString, 26 * 26> pairTable(Make make)
{
    std::array<QString, 26 * 26> table;
    for (int first = 0; first < 26; ++first) {
        for (int second = 0; second < 26; ++second)
            table[size_t(26 * first + second)] = make(first, second);
    }
    return table;
}

const QString &sharedLetters(int first, int second)
{
    static const auto table = pairTable([](int a, int b) {
        const char16_t letters[2] = {char16_t(u'A' + a), char16_t(u'A' + b)};
        return QString(reinterpret_cast<const QChar *>(letters), 2);
    });
    // Neither number is checked: both must be 0 to 25. "DE" is 3 and 4, which gives entry 82.
    return table[size_t(26 * first + second)];
}
} // namespace

const QString &sharedFlag(int first, int second)
{
    static const auto table = pairTable([](int a, int b) {
        // For 3 and 4 this makes U+1F1E9 and U+1F1EA, the flag of "DE".
        const char32_t flag[2] = {regionalIndicatorA + char32_t(a), regionalIndicatorA + char32_t(b)};
        return QString::fromUcs4(flag, 2);
    });
    return table[size_t(26 * first + second)];
}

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
    // A match in the list proves that there are exactly two letters from A to Z, which the
    // indexing relies on.
    return sharedFlag(upper[0] - 'A', upper[1] - 'A');
}

std::optional<QString> countryCodeFromFlagEmoji(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    int letters[2];
    int count = 0;
    const QString &t = *text;
    for (qsizetype i = 0; i < t.size(); ++i) {
        char32_t codePoint = t[i].unicode();
        // Regional indicators lie beyond U+FFFF and so take two UTF-16 units; a lone surrogate is
        // passed over like other text.
        if (t[i].isHighSurrogate() && i + 1 < t.size() && t[i + 1].isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(t[i], t[i + 1]);
            ++i;
        }
        if (!isRegionalIndicator(codePoint))
            continue;
        // A third indicator makes the text ambiguous; leaving here also keeps the write below
        // within letters.
        if (count == 2)
            return std::nullopt;
        letters[count++] = int(codePoint - regionalIndicatorA);
    }
    if (count != 2)
        return std::nullopt;
    // Not limited to the supported list: any two indicators give their letters.
    return sharedLetters(letters[0], letters[1]);
}

std::optional<QString> flagAssetPathFromCountryCode(const std::optional<QString> &code)
{
    if (!code || code->isEmpty())
        return std::nullopt;
    return QStringLiteral("icons/flags/png/2.5x/") + code->toLower() + QStringLiteral(".png");
}

} // namespace country_flags

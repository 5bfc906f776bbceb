#include "present/number_format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace qm {

namespace {

constexpr int shownDigits = 7;

// The value in "% .6E" form, split into its parts.
struct Scientific {
    char sign;                 // ' ' or '-'
    char digits[shownDigits];  // the leading digit and the six after the point
    int exponent;
    int significant;  // digits left once trailing zeros are dropped
};

Scientific toScientific(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "% .6E", value);
    // text reads "s d.dddddd E s x[x...]" without the spaces
    Scientific parts{};
    parts.sign = text[0];
    parts.digits[0] = text[1];
    for (int index = 1; index < shownDigits; ++index) parts.digits[index] = text[index + 2];
    parts.exponent = static_cast<int>(std::strtol(text + 10, nullptr, 10));
    parts.significant = shownDigits;
    while (parts.significant > 0 && parts.digits[parts.significant - 1] == '0') --parts.significant;
    return parts;
}

std::string scientificText(const Scientific& parts) {
    char text[32];
    int length = 0;
    text[length++] = parts.sign;
    text[length++] = parts.digits[0];
    if (parts.significant > 1) {
        text[length++] = '.';
        for (int index = 1; index < parts.significant; ++index) text[length++] = parts.digits[index];
    }
    const int magnitude = std::abs(parts.exponent);
    length += std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length),
                            magnitude >= 100 ? "E%c%03d" : "E%c%02d", parts.exponent < 0 ? '-' : '+', magnitude);
    return std::string(text, static_cast<std::size_t>(length));
}

std::string fixedText(double value, const Scientific& parts) {
    const int decimals = std::max(0, parts.significant - parts.exponent - 1);
    char text[64];
    int length = std::snprintf(text, sizeof text, "% .*f", decimals, value);
    if (text[1] == '0' && length > 2) {
        // no leading zero before the point, as in " .5" and "-.25"
        for (int index = 1; index < length; ++index) text[index] = text[index + 1];
        --length;
    }
    return std::string(text, static_cast<std::size_t>(length));
}

}  // namespace

std::string formatNumber(float value) {
    // A whole number below 10^7 reads as its digits after the sign or space:
    // the read-out's every number, spelt without the C library's formatting.
    if (value != 0 && std::fabs(value) < 1e7f && value == std::trunc(value)) {
        char text[12];
        char* const end = text + sizeof text;
        char* at = end;
        auto magnitude = static_cast<std::uint32_t>(std::fabs(value));
        do {
            *--at = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        *--at = value < 0 ? '-' : ' ';
        return std::string(at, static_cast<std::size_t>(end - at));
    }
    const double wide = value;
    if (!std::isfinite(wide)) {
        // the game never shows one; keep the C library's spelling
        char text[16];
        const int length = std::snprintf(text, sizeof text, "% f", wide);
        return std::string(text, static_cast<std::size_t>(length));
    }
    const Scientific parts = toScientific(wide);
    if (parts.significant == 0) return " 0";  // either zero, without its sign
    if (parts.exponent >= shownDigits || parts.exponent - parts.significant < -8) return scientificText(parts);
    return fixedText(wide, parts);
}

}  // namespace qm

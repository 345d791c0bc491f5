/*
 * Decides whether a text colour contrasts enough with the background the browser paints behind it.
 * HexColor reads the text colour. Background maps a highlight to a colour by six or three hex
 * digits, CSS colour names, or the names that leave the page white. ContrastRatio compares WCAG
 * relative luminances, using a table of linear channel values built on first use. IsReadableColor
 * joins these steps and refuses when either colour is unknown.
 */
#include "document/ReadableColor.h"

#include "document/HexDigit.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace docxml {
namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;

// Lowers ASCII letters only, so the result does not depend on the locale.
bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// The document's highlight names as the page's browser reads them: CSS colour
// names, which differ from the document's own shades for some of them.
struct NamedColor {
    std::string_view name;
    std::uint32_t rgb;
};
constexpr NamedColor kHighlightNames[] = {
    {"black", 0x000000},    {"blue", 0x0000FF},      {"cyan", 0x00FFFF},
    {"green", 0x008000},    {"magenta", 0xFF00FF},   {"red", 0xFF0000},
    {"yellow", 0xFFFF00},   {"white", 0xFFFFFF},     {"darkBlue", 0x00008B},
    {"darkCyan", 0x008B8B}, {"darkGreen", 0x006400}, {"darkMagenta", 0x8B008B},
    {"darkRed", 0x8B0000},  {"darkGray", 0xA9A9A9},  {"lightGray", 0xD3D3D3},
};
// Highlight values that the browser reads as no colour at all.
constexpr std::string_view kNoColorNames[] = {"", "none", "darkYellow"};

// The background the browser shows behind a highlight value; nothing when unknown.
std::optional<std::uint32_t> Background(std::string_view highlight) {
    if (const auto rgb = HexColor(highlight))
        return rgb;
    // Example: "F80" gives 15*17 = 255, 8*17 = 136 and 0, so 0xFF8800. A bad digit still shifts,
    // but hex then discards the result.
    if (highlight.size() == 3) { // the short form: each digit doubled
        std::uint32_t rgb = 0;
        bool hex = true;
        for (char c : highlight) {
            const int d = HexDigit(c);
            hex = hex && d >= 0;
            rgb = rgb << 8 | std::uint32_t(d >= 0 ? d * 17 : 0);
        }
        if (hex)
            return rgb;
    }
    for (const NamedColor& named : kHighlightNames)
        if (EqualNoCase(highlight, named.name))
            return named.rgb;
    // The empty string is in this list, so an empty highlight gives white.
    for (std::string_view none : kNoColorNames)
        if (EqualNoCase(highlight, none))
            return kWhite;
    return std::nullopt;
}

// Linear light of each 8-bit sRGB channel value.
const std::array<double, 256>& LinearChannels() {
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            // Example: 0x77 is 0.467, above the threshold, so ((0.467 + 0.055) / 1.055)^2.4 is
            // about 0.184.
            t[i] = c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    return table;
}

double Luminance(std::uint32_t rgb) {
    const std::array<double, 256>& lin = LinearChannels();
    return 0.2126 * lin[rgb >> 16 & 0xFF] + 0.7152 * lin[rgb >> 8 & 0xFF] +
           0.0722 * lin[rgb & 0xFF];
}

} // namespace

double ContrastRatio(std::uint32_t a, std::uint32_t b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // Example: white on yellow 0xFFFF00 has luminances 1 and 0.928, giving 1.05 / 0.978 ≈ 1.07,
    // below kMinContrast. Gray 0x777777 on white gives 1.05 / 0.234 ≈ 4.5.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::optional<std::uint32_t> HexColor(std::string_view value) {
    if (value.size() != 6)
        return std::nullopt;
    std::uint32_t rgb = 0;
    for (char c : value) {
        const int d = HexDigit(c);
        if (d < 0)
            return std::nullopt;
        // The first digit ends up highest: "1A2B3C" gives 0x1A2B3C.
        rgb = rgb << 4 | std::uint32_t(d);
    }
    return rgb;
}

bool IsReadableColor(std::string_view color, std::optional<std::string_view> highlight) {
    const auto text = HexColor(color);
    if (!text)
        return false;
    // Without a highlight the background is the white page. A highlight that Background cannot
    // place gives nullopt, so the colour is refused.
    const auto background = highlight ? Background(*highlight) : kWhite;
    return background && ContrastRatio(*text, *background) >= kMinContrast;
}

} // namespace docxml

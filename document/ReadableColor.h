#pragma once
// Whether a text colour of the document can be written into the page: the page
// leaves out a colour that would make its text hard or impossible to read, such
// as white text that the document meant for a shaded cell, so that the text shows
// in the page's default colour instead (internal to document/).

#include <cstdint>
#include <optional>
#include <string_view>

namespace docxml {

// The contrast that a text colour needs with its background (WCAG 2, large text).
inline constexpr double kMinContrast = 3.0;

// The contrast ratio of two colours 0xRRGGBB by the WCAG 2 formula: from 1 (equal
// luminance) to 21 (black on white).
double ContrastRatio(std::uint32_t a, std::uint32_t b);

// The colour 0xRRGGBB of six hexadecimal digits (any case), as the document gives
// text colours; nothing for any other value (such as "auto").
std::optional<std::uint32_t> HexColor(std::string_view value);

// True when the text colour `color` is written: six hexadecimal digits whose
// contrast with the text's background is at least kMinContrast. The background is
// the highlight when the page writes one (`highlight` given), else the white page.
// A highlight is taken as the browser reads it: a highlight name of the document
// that is a colour name of the page (yellow, darkBlue, lightGray, ...), three or
// six hexadecimal digits; "none", "darkYellow" and an empty value are no colour
// for the browser, so the page stays white. With any other highlight the
// background is not known, and the colour is not written.
bool IsReadableColor(std::string_view color, std::optional<std::string_view> highlight);

} // namespace docxml

/*
 * Turns the raw XML content of a text element into page text, and checks style values before they
 * are written. Walk splits the bytes into runs kept as they are and single '<', '>' or '&' bytes
 * to escape. AppendHtmlText, HtmlTextSize and ShowsText each give it their own two callbacks over
 * the same input, so HtmlTextSize matches what AppendHtmlText appends. MarkupAt, which MarkupEnd
 * also uses, finds where a comment, CDATA section or processing instruction ends. The two value
 * checks stand apart and keep no state.
 */
#include "document/HtmlText.h"

#include "document/DamageScan.h"
#include "document/HexDigit.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace docxml {

namespace {

constexpr std::string_view kCommentStart = "<!--";
constexpr std::string_view kCommentEnd = "-->";
constexpr std::string_view kPiStart = "<?";
constexpr std::string_view kPiEnd = "?>";
constexpr std::string_view kCdataStart = "<![CDATA[";
constexpr std::string_view kCdataEnd = "]]>";

// Where a markup piece at xml[i] (a '<') ends, and what it gives.
struct Markup {
    std::size_t end = 0;    // 0: no whole piece here
    std::string_view cdata; // the characters of a CDATA section
};

// Each search begins after the opening marker, so "<!-->" is not a closed comment. A found end
// lies past i and is never 0. Example: for "<!--c-->" at i = 0, rest.find("-->", 4) is 5 and end
// is 0 + 5 + 3 = 8.
Markup MarkupAt(std::string_view xml, std::size_t i) {
    const std::string_view rest = xml.substr(i);
    auto skipTo = [&](std::string_view start, std::string_view end) -> std::size_t {
        const std::size_t at = rest.find(end, start.size());
        return at == std::string_view::npos ? 0 : i + at + end.size();
    };
    if (rest.starts_with(kCommentStart))
        return {skipTo(kCommentStart, kCommentEnd), {}};
    if (rest.starts_with(kCdataStart)) {
        const std::size_t end = skipTo(kCdataStart, kCdataEnd);
        if (end == 0)
            return {};
        // The characters lie between the 9-byte opener and the 3-byte closer. For
        // "<![CDATA[1<2]]>" at i = 0, end is 15 and the length is 15 - 3 - 0 - 9 = 3, giving
        // "1<2".
        return {end, xml.substr(i + kCdataStart.size(),
                                end - kCdataEnd.size() - i - kCdataStart.size())};
    }
    if (rest.starts_with(kPiStart))
        return {skipTo(kPiStart, kPiEnd), {}};
    return {};
}

// The bytes that need a look: '<', '>' and '&'.
constexpr std::array<bool, 256> kSpecial = [] {
    std::array<bool, 256> t{};
    t['<'] = t['>'] = t['&'] = true;
    return t;
}();

// Walks xml as page text: plain(text) for bytes written as they are (a
// reference among them), escaped(c) for a '<', '>' or '&' written escaped.
template <class Plain, class Escaped>
void Walk(std::string_view xml, bool inCdata, Plain&& plain, Escaped&& escaped) {
    // from is where the pending plain run starts. It is flushed only before an escaped byte or
    // skipped markup, so plain may get an empty run.
    std::size_t from = 0;
    std::size_t i = 0;
    const std::size_t n = xml.size();
    while (i < n) {
        const auto c = xml[i];
        if (!kSpecial[static_cast<unsigned char>(c)]) {
            ++i;
            continue;
        }
        if (c == '&' && !inCdata) {
            const std::size_t length = ReferenceLength(xml, i);
            if (length > 0) {
                i += length;
                continue;
            }
        }
        plain(xml.substr(from, i - from));
        if (c == '<' && !inCdata) {
            const Markup markup = MarkupAt(xml, i);
            if (markup.end > 0) {
                // The section is walked again with inCdata set, which turns off references and
                // markup, so the recursion is one level deep. "<![CDATA[1<2]]>" gives "1", "&lt;",
                // "2".
                if (!markup.cdata.empty())
                    Walk(markup.cdata, true, plain, escaped);
                i = from = markup.end;
                continue;
            }
        }
        // Reached for every '>', a '<' opening no whole piece, an '&' starting no reference, and
        // all three inside CDATA.
        escaped(c);
        from = ++i;
    }
    plain(xml.substr(from));
}

std::string_view EscapeOf(char c) {
    return c == '<' ? "&lt;" : c == '>' ? "&gt;" : "&amp;";
}

} // namespace

void AppendHtmlText(std::string& out, std::string_view xml) {
    Walk(
        xml, false, [&](std::string_view text) { out.append(text); },
        [&](char c) { out.append(EscapeOf(c)); });
}

std::size_t HtmlTextSize(std::string_view xml) {
    std::size_t size = 0;
    Walk(
        xml, false, [&](std::string_view text) { size += text.size(); },
        [&](char c) { size += EscapeOf(c).size(); });
    return size;
}

bool ShowsText(std::string_view xml) {
    bool shows = false;
    Walk(
        xml, false,
        [&](std::string_view text) {
            // Escaped bytes stand for visible characters, so they count as text. White space here
            // is space, tab, CR and LF only.
            shows = shows || std::any_of(text.begin(), text.end(), [](char c) {
                        return c != ' ' && c != '\t' && c != '\r' && c != '\n';
                    });
        },
        [&](char) { shows = true; });
    return shows;
}

std::size_t MarkupEnd(std::string_view xml, std::size_t i) {
    return MarkupAt(xml, i).end;
}

bool IsSafeFontName(std::string_view font) {
    // Bytes from 0x80 up pass whatever they are. Quotes, semicolons, braces, colons and
    // backslashes do not pass.
    return !font.empty() && std::all_of(font.begin(), font.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0x80 || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
               (c >= '0' && c <= '9') || c == ' ' || c == '-' || c == ',';
    });
}

bool IsSafeHighlight(std::string_view highlight) {
    static constexpr std::string_view kNames[] = {
        "black",   "blue",       "cyan",     "green",     "magenta",   "red",
        "yellow",  "white",      "darkBlue", "darkCyan",  "darkGreen", "darkMagenta",
        "darkRed", "darkYellow", "darkGray", "lightGray", "none"};
    auto same = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) ==
                          std::tolower(static_cast<unsigned char>(y));
               });
    };
    if (std::any_of(std::begin(kNames), std::end(kNames),
                    [&](std::string_view name) { return same(name, highlight); }))
        return true;
    return highlight.size() == 6 &&
           std::all_of(highlight.begin(), highlight.end(), [](char c) { return HexDigit(c) >= 0; });
}

} // namespace docxml

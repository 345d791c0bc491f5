#pragma once
// A second, deliberately plain rendering of the engine's rules for the tests: it
// walks every byte position with fixed-size windows, exactly as the rules are
// worded, with no search tricks. The engine must give the same markers, items,
// progress messages and page bytes on any input.

#include "tests/common/RecordingProgressTarget.h"

#include <ostream>
#include <string>
#include <vector>

namespace reference {

struct Marker {
    std::string name;
    int pos;
    bool operator==(const Marker&) const = default;
};

struct Item {
    std::string font, color, themeColor, themeShade;
    int size = 0;
    std::string highlight, underline, lang;
    bool italic = false, bold = false, underlined = false;
    std::string text;
    bool paraEnd = false, inTable = false, numbered = false, breakBefore = false;
    bool tabBefore = false;
    std::string align;
    int row = 0, cell = 0;
    bool operator==(const Item&) const = default;
};

struct Run {
    std::vector<Marker> scanned; // after the scan
    std::vector<Marker> trimmed; // after the removal of table interiors
    std::vector<Item> items;
    std::string page;
    std::vector<testutil::ProgressMessage> progress;
};

inline std::ostream& operator<<(std::ostream& os, const Marker& m) {
    return os << m.name << "@" << m.pos;
}
inline std::ostream& operator<<(std::ostream& os, const Item& i) {
    return os << "{text '" << i.text << "' font '" << i.font << "' color '" << i.color << "' size "
              << i.size << " b" << i.bold << " i" << i.italic << " u" << i.underlined << " '"
              << i.underline << "' hl '" << i.highlight << "' lang '" << i.lang << "' theme '"
              << i.themeColor << "'/'" << i.themeShade << "' align '" << i.align << "' end"
              << i.paraEnd << " tbl" << i.inTable << " num" << i.numbered << " br" << i.breakBefore
              << " tab" << i.tabBefore << " r" << i.row << " c" << i.cell << "}";
}

// The page's colour rule: the colour 0xRRGGBB that the browser shows for a
// highlight value (-1 when not known), the WCAG 2 contrast ratio of two colours,
// and whether a text colour is written on the given highlight (null: the white page).
long backgroundColour(const std::string& highlight);
double contrast(long a, long b);
bool readableColour(const std::string& colour, const std::string* highlight);

// Runs the four stages on doc. The running flag of the application is read as the
// engine reads it; target (may be null) receives the progress messages too.
Run RunAll(const std::string& doc, testutil::RecordingProgressTarget& target);

} // namespace reference

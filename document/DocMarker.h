#pragma once
// One marker of the document scan: where a paragraph or a table begins or ends.

#include <cstdint>
#include <stdexcept>
#include <string_view>

// The name of a marker: one byte, since a document may give a marker every few
// bytes. It compares equal to its text ("ParaStart", "ParaEnd", "TableStart",
// "TableEnd").
class MarkerName {
public:
    enum Code : std::uint8_t { ParaStart, ParaEnd, TableStart, TableEnd };

    constexpr MarkerName(Code code = ParaStart) : m_code(code) {}
    // The name whose text is `text`; std::invalid_argument for any other text.
    constexpr MarkerName(std::string_view text) : m_code(FromText(text)) {}
    constexpr MarkerName(const char* text) : MarkerName(std::string_view(text)) {}
    constexpr Code code() const { return m_code; }
    constexpr std::string_view text() const {
        constexpr std::string_view names[] = {"ParaStart", "ParaEnd", "TableStart", "TableEnd"};
        return names[m_code];
    }

    constexpr bool operator==(const MarkerName&) const = default;
    friend constexpr bool operator==(MarkerName name, std::string_view text) {
        return name.text() == text;
    }
    friend constexpr bool operator==(MarkerName name, const char* text) {
        return name.text() == std::string_view(text);
    }

private:
    static constexpr Code FromText(std::string_view text) {
        for (const Code code : {ParaStart, ParaEnd, TableStart, TableEnd})
            if (MarkerName(code).text() == text)
                return code;
        throw std::invalid_argument("not a marker name");
    }

    Code m_code;
};

struct DocMarker {
    MarkerName m_strName;
    // The scan position: the first byte of the start tag for "ParaStart"; 12, 18 and
    // 25 bytes before the first byte of "</w:p>", "<w:tbl>" and "</w:tbl>" for the others.
    int m_nPos = 0;

    bool operator==(const DocMarker&) const = default;
};
static_assert(sizeof(DocMarker) == 8);

#pragma once
// A start or end mark of a row, a cell or a cell paragraph inside a table.

struct RangeMark {
    // 'S' for a start tag, 'E' for an end tag.
    char m_chKind = 0;
    // The first byte of the start tag, or the start of the window before the end tag.
    int m_nPos = 0;

    bool operator==(const RangeMark&) const = default;
};

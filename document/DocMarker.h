#pragma once
// One marker of the document scan: where a paragraph or a table begins or ends.

#include <string>

struct DocMarker {
    // "ParaStart", "ParaEnd", "TableStart" or "TableEnd".
    std::string m_strName;
    // The scan position: the first byte of the start tag for "ParaStart"; 12, 18 and
    // 25 bytes before the first byte of "</w:p>", "<w:tbl>" and "</w:tbl>" for the others.
    int m_nPos = 0;

    bool operator==(const DocMarker&) const = default;
};

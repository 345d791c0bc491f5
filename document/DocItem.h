#pragma once
// One text element of the document, or the end of a top-level paragraph
// (m_bParaEnd set; its text and every formatting text "###", size 9999).
//
// An item is small, since a document may hold tens of millions of them: its text
// is a position in the document's bytes, and its formatting an index into the
// table of distinct formattings of the DocXml that made it
// (DocXml::Text and DocXml::Format give them).

#include <cstdint>

struct DocItem {
    // The raw XML text of the element, byte for byte (entities stay as written):
    // m_nTextLen bytes of the document from m_nTextPos. Unused in a paragraph end.
    std::uint32_t m_nTextPos = 0;
    std::uint32_t m_nTextLen = 0;
    // Index into DocXml::m_formats: font, colour, theme colour, theme shade, size,
    // highlight, underline value, language, italic, bold, underlined, alignment.
    std::uint32_t m_nFormat = 0;
    int m_nRow = 0;  // from 1 inside a table, 0 outside
    int m_nCell = 0; // from 1 inside a table row, 0 outside
    bool m_bParaEnd = false;
    bool m_bInTable = false;
    bool m_bNumbered = false;
};

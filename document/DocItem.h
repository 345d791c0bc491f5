#pragma once
// One text element of the document, or the end of a top-level paragraph
// (m_bParaEnd set; its text and every formatting text "###", size 9999).
//
// An item is small (20 bytes), since a document may hold tens of millions of
// them: its text is a position in the document's bytes, and its formatting an
// index into the table of distinct formattings of the DocXml that made it
// (DocXml::Text and DocXml::Format give them); the flags share the index's word.

#include <cstdint>

struct DocItem {
    // The raw XML text of the element, byte for byte (entities stay as written):
    // m_nTextLen bytes of the document from m_nTextPos. Unused in a paragraph end.
    std::uint32_t m_nTextPos = 0;
    std::uint32_t m_nTextLen = 0;
    // Index into DocXml::m_formats: font, colour, theme colour, theme shade, size,
    // highlight, underline value, language, italic, bold, underlined, alignment.
    // A distinct formatting takes a run-properties block of a dozen bytes or
    // more, so a document below 2^31 bytes has fewer than 2^29 of them.
    std::uint32_t m_nFormat : 29 = 0;
    bool m_bParaEnd : 1 = false;
    bool m_bInTable : 1 = false;
    bool m_bNumbered : 1 = false;
    // From 1 inside a table, 0 outside; a row takes a dozen bytes or more, so a
    // document below 2^31 bytes has fewer than 2^29 of them.
    int m_nRow : 30 = 0;
    // A line break (`w:br`, `w:cr`) of its run or an earlier one of its paragraph
    // comes between the item and the paragraph's text before it.
    bool m_bBreakBefore : 1 = false;
    // The same for a tab of a run (`w:tab`, `w:ptab`): a gap comes before the item.
    bool m_bTabBefore : 1 = false;
    int m_nCell = 0; // from 1 inside a table row, 0 outside
};
static_assert(sizeof(DocItem) == 20);

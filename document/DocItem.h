#pragma once
// One text element of the document with its formatting, or the end of a top-level
// paragraph (every text "###", size 9999, m_bParaEnd set).
//
// The texts are views, as in RunProps: of the document's bytes held by the DocXml
// that made the item, or of constants. They stay valid while that DocXml lives.

#include <string_view>

struct DocItem {
    std::string_view m_strFont;
    std::string_view m_strColor;
    std::string_view m_strThemeColor;
    std::string_view m_strThemeShade;
    int m_nSize = 0;
    std::string_view m_strHighlight;
    std::string_view m_strUnderline;
    std::string_view m_strLang;
    bool m_bItalic = false;
    bool m_bBold = false;
    bool m_bUnderline = false;
    // The raw XML text of the element, byte for byte (entities stay as written).
    std::string_view m_strText;
    bool m_bParaEnd = false;
    bool m_bInTable = false;
    bool m_bNumbered = false;
    std::string_view m_strAlign;
    int m_nRow = 0;  // from 1 inside a table, 0 outside
    int m_nCell = 0; // from 1 inside a table row, 0 outside
};

#pragma once
// The current formatting: taken from the run-properties block seen last and kept
// across runs, paragraphs and tables.
//
// Every text is a view of the document's bytes held by the DocXml that filled it,
// or of a constant ("NULL", "Default", "###"); it stays valid while that DocXml lives.
// Views keep a formatting value that thousands of runs share from being copied
// into each of them.

#include <string_view>

struct RunProps {
    std::string_view m_strFont;
    std::string_view m_strColor;
    std::string_view m_strThemeColor;
    std::string_view m_strThemeShade;
    int m_nSize = 0; // points
    std::string_view m_strHighlight;
    std::string_view m_strUnderline;
    std::string_view m_strLang;
    bool m_bItalic = false;
    bool m_bBold = false;
    bool m_bUnderline = false;
    bool m_bNumbered = false;    // the top-level paragraph being parsed is numbered
    std::string_view m_strAlign; // alignment of the paragraph being parsed
};

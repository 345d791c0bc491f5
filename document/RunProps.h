#pragma once
// The formatting of one run: what its own run-properties block states, and the
// alignment of its paragraph. A run starts with nothing stated: "Default" font and
// language, every other text "NULL", size 0 (none), every flag false.
//
// Every text is a view of the document's bytes held by the DocXml that filled it,
// or of a constant ("NULL", "Default", "###"); it stays valid while that DocXml lives.
// The engine keeps each distinct formatting once (DocXml::m_formats), and the
// items refer to it by index.

#include <string_view>

struct RunProps {
    std::string_view m_strFont;
    std::string_view m_strColor;
    std::string_view m_strThemeColor;
    std::string_view m_strThemeShade;
    int m_nSize = 0; // points, as the block states them; 0 when it states none
    std::string_view m_strHighlight;
    std::string_view m_strUnderline;
    std::string_view m_strLang;
    bool m_bItalic = false;
    bool m_bBold = false;
    bool m_bUnderline = false;
    bool m_bNumbered = false;    // the top-level paragraph being parsed is numbered
    std::string_view m_strAlign; // alignment of the paragraph being parsed

    bool operator==(const RunProps&) const = default;
};

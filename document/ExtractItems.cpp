// Item extraction: the walk over the markers, the numbering test and the
// paragraph parser that turns run-properties blocks and text elements into items.
//
// The paragraph parser is defined as a walk over every position a of the
// paragraph: "<w:rPr>" at a starts a block, "</w:rPr>" at a+7 ends one at a,
// "<w:t>" or "<w:t " at a starts a text element, "</w:t>" at a+5 ends one at a.
// Tags never overlap, so visiting the tags in the order they begin meets the ends
// of blocks and of text elements in the same order as that walk, which is all
// that their results depend on.

#include "document/DocXml.h"
#include "document/RunPropsBlock.h"
#include "document/TagScan.h"

namespace {

constexpr std::string_view kParaEndText = "###";
constexpr int kParaEndSize = 9999;

} // namespace

const std::vector<DocItem>& DocXml::ExtractItems() {
    Send(WM_PROGRESS_SETRANGE, 0, 100);
    Send(WM_PROGRESS_SETPOS, 0, 0);
    const std::size_t n = m_markers.size();
    std::int64_t k = 0;
    auto progress = [&] {
        Send(WM_PROGRESS_SETPOS, static_cast<std::uintptr_t>(k * 100 / std::int64_t(n)), 0);
    };
    // Every marker but the last may start a paragraph or a table.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (!docxml::Running())
            break;
        const DocMarker& m = m_markers[i];
        const DocMarker& next = m_markers[i + 1];
        if (m.m_strName == "ParaStart") {
            ++k;
            if (next.m_strName == "ParaEnd") {
                progress();
                if (IsNumbered(m.m_nPos, next.m_nPos))
                    m_props.m_bNumbered = true;
                ParseParagraph(m.m_nPos, next.m_nPos);
            }
            AppendParagraphEnd();
        }
        m_props.m_bNumbered = false;
        if (m.m_strName == "TableStart") {
            m_item.m_bInTable = true;
            ++k;
            if (next.m_strName == "TableEnd") {
                progress();
                ParseTable(m.m_nPos, next.m_nPos);
            }
            m_item.m_bInTable = false;
            m_nRow = m_nCell = 0;
            m_item.m_nRow = m_item.m_nCell = 0;
        }
    }
    return m_items;
}

// The numbering test of a top-level paragraph: a start position set at each
// "<w:numPr>" at i and an end position set at i for each "</w:numPr>" at i+9, both
// 0 at first; the paragraph is numbered once they differ. So an empty block
// ("<w:numPr></w:numPr>") does not count.
bool DocXml::IsNumbered(int start, int end) const {
    const std::string_view doc = Bytes();
    const std::size_t from = static_cast<std::size_t>(start);
    const std::size_t to = static_cast<std::size_t>(end);
    std::size_t open = 0;
    std::size_t close = 0;
    bool numbered = false;
    docxml::ScanLtPolling(doc.data(), from, std::min(doc.size(), to + 10), [&](std::size_t j) {
        if (j <= to && docxml::At(doc, j, "<w:numPr>"))
            open = j;
        else if (j >= from + 9 && j - 9 <= to && docxml::At(doc, j, "</w:numPr>"))
            close = j - 9;
        else
            return;
        if (open != close)
            numbered = true;
    });
    return numbered;
}

void DocXml::AppendParagraphEnd() {
    m_item.m_strFont = m_item.m_strColor = m_item.m_strThemeColor = kParaEndText;
    m_item.m_strThemeShade = m_item.m_strHighlight = m_item.m_strUnderline = kParaEndText;
    m_item.m_strLang = m_item.m_strText = m_item.m_strAlign = kParaEndText;
    m_item.m_nSize = kParaEndSize;
    m_item.m_bItalic = m_item.m_bBold = m_item.m_bUnderline = false;
    m_item.m_bInTable = m_item.m_bNumbered = false;
    m_item.m_bParaEnd = true;
    m_items.push_back(m_item);
}

// Appends the items of the paragraph whose marks are start ("<w:p" at start) and
// end ("</w:p>" at end + 12). Sets the alignment from the paragraph's first
// "<w:jc w:val=" ("NULL" without one), then takes every run-properties block into
// m_props and makes an item of every text element with the formatting of that
// moment. A block or text element counts only from a start tag seen in this
// paragraph: an end tag without one is passed over. Returns 1.
int DocXml::ParseParagraph(int start, int end) {
    const std::string_view doc = Bytes();
    const std::size_t from = static_cast<std::size_t>(start);
    const std::size_t to = static_cast<std::size_t>(end);

    const std::string_view para = docxml::CutAtNul(doc.substr(from, to - from));
    const std::size_t jc = para.find("<w:jc w:val=");
    m_props.m_strAlign =
        jc == std::string_view::npos ? std::string_view("NULL") : docxml::ValueAfter(para, jc);

    bool inBlock = false; // a "<w:rPr>" was seen since the last block was taken
    std::size_t s = 0;
    bool inText = false; // a text start tag was seen since the last text was taken
    std::size_t ts = 0;
    docxml::ScanLtPolling(doc.data(), from, std::min(doc.size(), to + 8), [&](std::size_t j) {
        if (j <= to && docxml::At(doc, j, "<w:rPr>")) {
            inBlock = true;
            s = j;
        } else if (j >= from + 7 && j - 7 <= to && docxml::At(doc, j, "</w:rPr>")) {
            const std::size_t e = j - 7;
            if (inBlock && e > s) {
                docxml::ApplyRunPropsBlock(m_props, docxml::CutAtNul(doc.substr(s + 7, e - s)));
                inBlock = false;
            }
        } else if (j <= to && docxml::At(doc, j, "<w:t") && j + 5 <= doc.size() &&
                   (doc[j + 4] == '>' || doc[j + 4] == ' ')) {
            inText = true;
            ts = j;
        } else if (j >= from + 5 && j - 5 <= to && docxml::At(doc, j, "</w:t>")) {
            const std::size_t te = j - 5;
            if (inText && te > ts) {
                std::string_view text = docxml::CutAtNul(doc.substr(ts + 5, te - ts));
                // The text runs from the fifth byte of the start tag; with
                // xml:space="preserve" the attribute and the closing bracket
                // take its first 21 bytes.
                if (text.find("xml:space=") != std::string_view::npos)
                    text.remove_prefix(std::min<std::size_t>(21, text.size()));
                m_item.m_strFont = m_props.m_strFont;
                m_item.m_strColor = m_props.m_strColor;
                m_item.m_strThemeColor = m_props.m_strThemeColor;
                m_item.m_strThemeShade = m_props.m_strThemeShade;
                m_item.m_nSize = m_props.m_nSize;
                m_item.m_strHighlight = m_props.m_strHighlight;
                m_item.m_strUnderline = m_props.m_strUnderline;
                m_item.m_strLang = m_props.m_strLang;
                m_item.m_bItalic = m_props.m_bItalic;
                m_item.m_bBold = m_props.m_bBold;
                m_item.m_bUnderline = m_props.m_bUnderline;
                m_item.m_strText = text;
                m_item.m_bParaEnd = false;
                m_item.m_bNumbered = m_props.m_bNumbered;
                m_item.m_strAlign = m_props.m_strAlign;
                m_items.push_back(m_item);
                inText = false;
            }
        }
    });
    return 1;
}

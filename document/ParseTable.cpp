// Table parsing: rows, cells and the paragraphs of each cell, numbered as they pair.
//
// Each level records start marks at the first byte of its start tag and end marks
// at the start of the window before its end tag (13 bytes before "</w:tr>", 6
// before "</w:tc>", 12 before "</w:p>"), in position order with a start before an
// end at the same position. A start mark pairs only with an end mark directly
// after it.

#include "document/DocXml.h"
#include "document/TagScan.h"

namespace {

bool MarkBefore(const RangeMark& a, const RangeMark& b) {
    return a.m_nPos != b.m_nPos ? a.m_nPos < b.m_nPos : (a.m_chKind == 'S' && b.m_chKind == 'E');
}

// Scans [from, to] for start tags (isStart at a) and end tags (endTag at
// a + endOffset) and appends their marks to list in position order. The
// element's name, the byte after "<w:" (or "</w:"), tells most other tags apart
// before they are compared whole.
template <class IsStart>
void FindMarks(std::string_view doc, std::size_t from, std::size_t to, IsStart isStart,
               std::string_view endTag, std::size_t endOffset, std::vector<RangeMark>& list) {
    const std::size_t first = list.size();
    const char name = endTag[4];
    docxml::ScanLtPolling(
        doc.data(), from, std::min(doc.size(), to + endOffset + 1), [&](std::size_t j) {
            if (doc.size() - j < 5)
                return; // no tag of a table fits
            if (doc[j + 1] != '/') {
                if (doc[j + 3] == name && j <= to && isStart(j))
                    docxml::AppendOrdered(list, first, RangeMark{'S', static_cast<int>(j)},
                                          MarkBefore);
            } else if (doc[j + 4] == name && j >= from + endOffset && docxml::At(doc, j, endTag)) {
                docxml::AppendOrdered(list, first, RangeMark{'E', static_cast<int>(j - endOffset)},
                                      MarkBefore);
            }
        });
}

} // namespace

// The table whose "TableStart" and "TableEnd" markers are at start and end: its
// rows are looked for up to end + 5, which reaches the last "</w:tr>" directly
// before the table's "</w:tbl>" (at end + 25). A cut table (the damage or the
// document's end at end, which is also where the parsers stop reading) also
// gives the complete cells of a last row that has no end.
void DocXml::ParseTable(int start, int end, bool cut) {
    const std::string_view doc = Doc();
    FindMarks(
        doc, static_cast<std::size_t>(start), static_cast<std::size_t>(end) + 5,
        [&](std::size_t a) { return docxml::IsRowStartTag(doc, a); }, "</w:tr>", 13, m_rowMarks);
    ParseRows(cut);
    m_rowMarks.clear();
    m_cellMarks.clear();
}

void DocXml::ParseRows(bool cut) {
    const std::size_t n = m_rowMarks.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (!docxml::Running())
            break;
        if (m_rowMarks[i].m_chKind != 'S')
            continue;
        if (i + 1 < n && m_rowMarks[i + 1].m_chKind == 'E') {
            m_item.m_nRow = ++m_nRow;
            FindCells(m_rowMarks[i].m_nPos, m_rowMarks[i + 1].m_nPos);
            ParseCells();
        } else if (i + 1 == n && cut) {
            // The row the damage runs through: its cells that end before it,
            // and the whole paragraphs of the cell it runs through.
            m_item.m_nRow = ++m_nRow;
            FindCells(m_rowMarks[i].m_nPos, static_cast<int>(m_nLimit));
            ParseCells(true);
        }
        m_cellMarks.clear();
        m_nCell = 0;
    }
}

void DocXml::FindCells(int rowStart, int rowEnd) {
    const std::string_view doc = Doc();
    FindMarks(
        doc, static_cast<std::size_t>(rowStart), static_cast<std::size_t>(rowEnd),
        [&](std::size_t a) { return docxml::At(doc, a, "<w:tc>"); }, "</w:tc>", 6, m_cellMarks);
}

void DocXml::ParseCells(bool cut) {
    const std::string_view doc = Doc();
    const std::size_t n = m_cellMarks.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (!docxml::Running())
            break;
        if (m_cellMarks[i].m_chKind != 'S')
            continue;
        const bool whole = i + 1 < n && m_cellMarks[i + 1].m_chKind == 'E';
        // The cell the damage runs through: its paragraphs that end before it.
        if (whole || (cut && i + 1 == n)) {
            m_item.m_nCell = ++m_nCell;
            FindMarks(
                doc, static_cast<std::size_t>(m_cellMarks[i].m_nPos),
                whole ? static_cast<std::size_t>(m_cellMarks[i + 1].m_nPos) : m_nLimit,
                [&](std::size_t a) { return docxml::IsParaStartTag(doc, a); }, "</w:p>", 12,
                m_cellParaMarks);
            ParseCellParagraphs();
        }
        m_cellParaMarks.clear();
    }
}

// No numbering test inside tables; each paragraph ends with a paragraph-end
// item of its cell.
void DocXml::ParseCellParagraphs() {
    for (std::size_t i = 0; i + 1 < m_cellParaMarks.size(); ++i) {
        if (!docxml::Running())
            break;
        if (m_cellParaMarks[i].m_chKind == 'S' && m_cellParaMarks[i + 1].m_chKind == 'E') {
            ParseParagraph(m_cellParaMarks[i].m_nPos, m_cellParaMarks[i + 1].m_nPos);
            AppendParagraphEnd();
        }
    }
}

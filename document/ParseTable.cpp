// Table parsing: rows, cells and the paragraphs of each cell, numbered as they pair.
//
// Each level records start marks at the first byte of its start tag and end marks
// at the start of the window before its end tag (13 bytes before "</w:tr>", 6
// before "</w:tc>", 12 before "</w:p>"), in position order with a start before an
// end at the same position. A start mark pairs only with an end mark directly
// after it.
//
// A table nested in a cell is read as part of that cell: the rows and cells are
// those of the outer table alone (the nested tables' own are passed over), and
// the cell's paragraphs are all those it holds at any depth, in document order,
// so a nested table's text shows in its outer cell. Each level reads its bytes
// once, whatever the depth of nesting.

#include "document/Alternatives.h"
#include "document/DocXml.h"
#include "document/TagScan.h"

namespace {

bool MarkBefore(const RangeMark& a, const RangeMark& b) {
    return a.m_nPos != b.m_nPos ? a.m_nPos < b.m_nPos : (a.m_chKind == 'S' && b.m_chKind == 'E');
}

// The tables a scan takes its marks in: the marks count only where exactly
// `open` tables whose "<w:tbl>" lies at or after `from` are open (their
// "</w:tbl>" not yet met), a tag's own depth being that of the tags before it.
struct Level {
    std::size_t from;
    int open;
};
// Marks at every depth.
constexpr Level kEveryLevel{0, -1};

// Scans [from, to] for start tags (isStart at a) and end tags (endTag at
// a + endOffset) and appends their marks to list in position order, those of
// `level` alone. The element's name, the byte after "<w:" (or "</w:"), tells
// most other tags apart before they are compared whole.
template <class IsStart>
void FindMarks(std::string_view doc, std::size_t from, std::size_t to, IsStart isStart,
               std::string_view endTag, std::size_t endOffset, std::vector<RangeMark>& list,
               Level level = kEveryLevel) {
    const std::size_t first = list.size();
    const char name = endTag[4];
    int open = 0; // tables open at the tag looked at
    docxml::ScanLtPolling(
        doc.data(), from, std::min(doc.size(), to + endOffset + 1), [&](std::size_t j) {
            if (doc.size() - j < 5)
                return; // no tag of a table fits
            if (level.open >= 0 && j >= level.from) {
                if (const int tag = docxml::TableTagAt(doc, j)) {
                    open += tag;
                    return;
                }
            }
            if (level.open >= 0 && open != level.open)
                return;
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

// The offset of a table's "<w:tbl>" from its "TableStart" position.
constexpr std::size_t kTableTagOffset = 18;

} // namespace

// The table whose "TableStart" marker is at start and whose own "</w:tbl>" is at
// end + 25: its rows (those of this table, at depth 1 from its "<w:tbl>") are
// looked for up to end + 5, which reaches the last "</w:tr>" directly before
// the table's "</w:tbl>". A cut table (the damage or the document's end at
// end, which is also where the parsers stop reading) also gives the complete
// cells of a last row that has no end, and the cut cell's paragraphs.
void DocXml::ParseTable(int start, int end, bool cut) {
    const std::string_view doc = Doc();
    FindMarks(
        doc, static_cast<std::size_t>(start), static_cast<std::size_t>(end) + 5,
        [&](std::size_t a) { return docxml::IsRowStartTag(doc, a); }, "</w:tr>", 13, m_rowMarks,
        Level{static_cast<std::size_t>(start) + kTableTagOffset, 1});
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
        [&](std::size_t a) { return docxml::At(doc, a, "<w:tc>"); }, "</w:tc>", 6, m_cellMarks,
        Level{static_cast<std::size_t>(rowStart), 0});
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
            ParseCellParagraphs(!whole);
        }
        m_cellParaMarks.clear();
    }
}

// Pairs each paragraph start of the cell with its own end, counting the
// paragraphs nested in it (a text box's): the latest paragraph still open takes
// each end, and a self-closing paragraph is never open. Outside other paragraphs
// a start directly followed by an end pairs with it (the common case needs no
// look at the tag). m_cellParaEnds gets, for each start, the index of its own
// end, kSelfClosedInside for a self-closing paragraph that another paragraph's
// end follows, or kNone.
void DocXml::PairCellParagraphs() {
    const std::string_view doc = Doc();
    const std::size_t n = m_cellParaMarks.size();
    m_cellParaEnds.assign(n, kNone);
    m_openParas.clear();
    std::size_t nextGt = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const RangeMark& m = m_cellParaMarks[i];
        if (m.m_chKind == 'S') {
            const bool endNext = i + 1 < n && m_cellParaMarks[i + 1].m_chKind == 'E';
            if (m_openParas.empty() && endNext) {
                m_cellParaEnds[i] = i + 1;
                ++i;
            } else if (docxml::IsSelfClosingTag(doc, static_cast<std::size_t>(m.m_nPos), nextGt)) {
                if (endNext)
                    m_cellParaEnds[i] = kSelfClosedInside;
            } else {
                m_openParas.push_back(i);
            }
        } else if (!m_openParas.empty()) {
            m_cellParaEnds[m_openParas.back()] = i;
            m_openParas.pop_back();
        }
    }
}

// No numbering test inside tables; each paragraph ends with a paragraph-end
// item of its cell. A paragraph that holds paragraphs of its own (a text box's,
// its tables' flattened into the cell) gives its own text, passing over them
// as holes, then they follow with theirs: each byte is read once whatever the
// nesting. The paragraphs of an alternative that the page leaves out give
// nothing. In the cell the damage runs through (cut), the paragraph it cuts
// (the last start without an end) gives its whole text elements as the cell's
// last paragraph, and nothing when none of them is whole.
void DocXml::ParseCellParagraphs(bool cut) {
    PairCellParagraphs();
    const std::size_t n = m_cellParaMarks.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (!docxml::Running())
            return;
        const std::size_t e = m_cellParaEnds[i];
        if (m_cellParaMarks[i].m_chKind != 'S' || e == kNone)
            continue;
        const auto pos = static_cast<std::size_t>(m_cellParaMarks[i].m_nPos);
        if (!m_leftOut.empty() && docxml::InRanges(m_leftOut, pos))
            continue;
        if (e == kSelfClosedInside) {
            AppendParagraphEnd();
            continue;
        }
        m_holes.clear();
        for (std::size_t k = i + 1; k < e;) {
            const std::size_t own = m_cellParaEnds[k];
            if (m_cellParaMarks[k].m_chKind == 'S' && own != kNone && own != kSelfClosedInside) {
                // After the child's "</w:p>", 12 + 6 bytes past its end mark.
                m_holes.emplace_back(static_cast<std::size_t>(m_cellParaMarks[k].m_nPos),
                                     static_cast<std::size_t>(m_cellParaMarks[own].m_nPos) + 18);
                k = own + 1;
            } else {
                ++k;
            }
        }
        ParseParagraph(m_cellParaMarks[i].m_nPos, m_cellParaMarks[e].m_nPos,
                       m_holes.empty() ? nullptr : &m_holes);
        AppendParagraphEnd();
    }
    if (cut && n > 0 && m_cellParaMarks[n - 1].m_chKind == 'S' && docxml::Running()) {
        const std::size_t before = m_items.size();
        ParseParagraph(m_cellParaMarks[n - 1].m_nPos, static_cast<int>(m_nLimit));
        if (m_items.size() > before)
            AppendParagraphEnd();
    }
}

// Item extraction: the walk over the markers, the numbering test and the
// paragraph parser that turns runs, their run-properties blocks and their text
// elements into items.
//
// The paragraph parser is defined as a walk over every position a of the
// paragraph: "<w:rPr>" at a starts a block, "</w:rPr>" at a+7 ends one at a,
// "<w:t>" or "<w:t " at a starts a text element, "</w:t>" at a+5 ends one at a,
// and a run start tag ("<w:r>", "<w:r " with attributes) or a run end ("</w:r>",
// "<w:r/>") at a+5 starts or ends a run at a. A line break ("<w:br" or "<w:cr"
// followed by "/", ">" or a blank) inside a run marks the paragraph's next text
// element as beginning a new line. Tags never overlap, and a tag that
// begins before another is met by that walk no later than the other wherever
// their order matters, so visiting the tags in the order they begin gives the
// same items as that walk.
//
// Formatting does not travel: every run starts with nothing stated, a block
// formats only the run it lies in, and a block outside runs (the paragraph
// mark's, in the paragraph properties) formats nothing.

#include "document/DocXml.h"
#include "document/RunPropsBlock.h"
#include "document/TagScan.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <limits>

namespace {

constexpr std::uint32_t kNoFormat = std::numeric_limits<std::uint32_t>::max();

// Offset of the run tags' window, like the text end's.
constexpr std::size_t kRunTagOffset = 5;

// Slots of DocXml::m_blockFormats (a power of 2).
constexpr std::size_t kBlockFormats = 16384;

// The first "<w:jc w:val=" in a paragraph, or npos.
std::size_t FindJc(std::string_view para) {
    constexpr std::string_view jc = "<w:jc w:val=";
    const std::size_t at = docxml::FirstLt(para.data(), 0, para.size(), [&](std::size_t j) {
        return para.size() - j >= jc.size() && para[j + 3] == 'j' && docxml::At(para, j, jc);
    });
    return at == para.size() ? std::string_view::npos : at;
}

enum class RunTag { None, Start, End };

bool LineBreakAt(std::string_view doc, std::size_t j) {
    if (!docxml::At(doc, j, "<w:br") && !docxml::At(doc, j, "<w:cr"))
        return false;
    return j + 5 < doc.size() &&
           (doc[j + 5] == '/' || doc[j + 5] == '>' || docxml::IsXmlSpace(doc[j + 5]));
}

RunTag RunTagAt(std::string_view doc, std::size_t j) {
    if (docxml::At(doc, j, "</w:r>") || docxml::At(doc, j, "<w:r/>"))
        return RunTag::End;
    if (docxml::At(doc, j, "<w:r") && j + 5 <= doc.size() &&
        (doc[j + 4] == '>' || docxml::IsXmlSpace(doc[j + 4])))
        return RunTag::Start;
    return RunTag::None;
}

} // namespace

const std::vector<DocItem>& DocXml::ExtractItems() {
    Send(WM_PROGRESS_SETRANGE, 0, 100);
    Send(WM_PROGRESS_SETPOS, 0, 0);
    if (m_bFailed)
        return m_items;
    try {
        ExtractAll();
    } catch (const std::exception&) {
        // Out of memory (or past what a list can hold): the step ends here.
        m_bFailed = m_bOutOfMemory = true;
    }
    return m_items;
}

void DocXml::ExtractAll() {
    m_blockFormats.assign(kBlockFormats, BlockFormat{{}, {}, kNoFormat});
    const std::size_t n = m_markers.size();
    // Each item is a paragraph end or takes a "</w:t>" of its own: reserving that
    // many spares the copies (and the doubled memory) of a growing list.
    try {
        m_items.reserve(m_items.size() + m_nParaStarts + m_nTextEnds);
    } catch (const std::exception&) {
        // Without the room the list grows as it goes.
    }
    std::int64_t k = 0;
    auto progress = [&] {
        Send(WM_PROGRESS_SETPOS, static_cast<std::uintptr_t>(k * 100 / std::int64_t(n)), 0);
    };
    // Every marker may start a paragraph or a table; the last one only gives
    // what the damage left of it.
    for (std::size_t i = 0; i < n; ++i) {
        if (!docxml::Running())
            break;
        const DocMarker& m = m_markers[i];
        const bool last = i + 1 == n;
        if (last && (m.m_strName.code() == MarkerName::ParaEnd ||
                     m.m_strName.code() == MarkerName::TableEnd || !Damaged()))
            break;
        if (m.m_strName.code() == MarkerName::ParaStart) {
            ++k;
            if (!last && m_markers[i + 1].m_strName.code() == MarkerName::ParaEnd)
                progress();
            if (ExtractParagraph(i))
                AppendParagraphEnd();
        }
        m_props.m_bNumbered = false;
        if (m.m_strName.code() == MarkerName::TableStart) {
            m_item.m_bInTable = true;
            ++k;
            if (!last && m_markers[i + 1].m_strName.code() == MarkerName::TableEnd)
                progress();
            const std::size_t after = ExtractTable(i);
            m_item.m_bInTable = false;
            m_nRow = m_nCell = 0;
            m_item.m_nRow = m_item.m_nCell = 0;
            // The markers that the removal of table interiors left inside the
            // table (those after a nested table's end, the paragraph the damage
            // cut) belong to it.
            while (i + 1 < n && TagOf(m_markers[i + 1]) < after)
                ++i;
        }
    }
}

std::size_t DocXml::TagOf(const DocMarker& m) {
    static constexpr std::size_t kOffsets[] = {0, 12, 18, 25};
    return static_cast<std::size_t>(m.m_nPos) + kOffsets[m.m_strName.code()];
}

// A paragraph with its end parses up to it, or up to garbage inside it (a
// flipped bit leaves sound XML around it, garbage does not). One without its
// end gives something only in a damaged document and only when the damage (or
// the document's end) comes before the next marker's tag: its whole text
// elements up to that tag, garbage or the end of the document.
bool DocXml::ExtractParagraph(std::size_t i) {
    const DocMarker& m = m_markers[i];
    const auto start = static_cast<std::size_t>(m.m_nPos);
    const std::size_t length = Bytes().size();
    const DocMarker* next = i + 1 < m_markers.size() ? &m_markers[i + 1] : nullptr;
    if (next && next->m_strName.code() == MarkerName::ParaEnd) {
        const std::size_t end = TagOf(*next) + 6; // after "</w:p>"
        const std::size_t garbage = GarbageFrom(start, end);
        if (garbage == end) {
            if (IsNumbered(m.m_nPos, next->m_nPos))
                m_props.m_bNumbered = true;
            ParseParagraph(m.m_nPos, next->m_nPos);
        } else {
            return ParseCut(start, garbage);
        }
        return true;
    }
    // Without damage before the next tag this is no cut paragraph (in an
    // undamaged document there is none); the last one only in a damaged one.
    if (!next && !Damaged())
        return true;
    const std::size_t following = next ? TagOf(*next) : length;
    // Damage up to the next tag, no further: the look stays within the paragraph.
    if (DamageFrom(start, following + 1) > following)
        return true; // something sound follows before the damage: not a cut paragraph
    return ParseCut(start, GarbageFrom(start, following));
}

// The paragraph from start whose bytes end at limit (the damage or the end of
// the document): its text elements that end before limit.
bool DocXml::ParseCut(std::size_t start, std::size_t limit) {
    const std::size_t before = m_items.size();
    m_nLimit = limit;
    if (IsNumbered(static_cast<int>(start), static_cast<int>(limit)))
        m_props.m_bNumbered = true;
    ParseParagraph(static_cast<int>(start), static_cast<int>(limit));
    m_nLimit = Bytes().size();
    return m_items.size() > before;
}

// A table parses up to its own "</w:tbl>" (found as tables nest). One whose
// bytes end before it (garbage, the end of the document, or tables that do not
// nest whole, which the package rebuild takes for a cut table too) parses as a
// cut table up to there.
std::size_t DocXml::ExtractTable(std::size_t i) {
    const DocMarker& m = m_markers[i];
    const DocMarker* next = i + 1 < m_markers.size() ? &m_markers[i + 1] : nullptr;
    TableEnd found;
    if (next && next->m_strName.code() == MarkerName::TableEnd && !m_bNestingUnknown &&
        !std::binary_search(m_nestingTables.begin(), m_nestingTables.end(), m.m_nPos)) {
        // A table that holds no nested table ends at the first "</w:tbl>" after
        // it, the "TableEnd" marker that follows it.
        const std::size_t end = TagOf(*next);
        const std::size_t garbage = GarbageFrom(TagOf(m), end + 8);
        found = garbage == end + 8 ? TableEnd{end, end} : TableEnd{std::string_view::npos, garbage};
    } else {
        found = FindTableEnd(TagOf(m)); // from its "<w:tbl>"
    }
    if (found.end != std::string_view::npos) {
        ParseTable(m.m_nPos, static_cast<int>(found.end - 25));
        return found.end + 8; // after "</w:tbl>"
    }
    m_nLimit = found.limit;
    ParseTable(m.m_nPos, static_cast<int>(m_nLimit), true);
    m_nLimit = Bytes().size();
    return found.limit;
}

DocXml::TableEnd DocXml::FindTableEnd(std::size_t start) const {
    const std::string_view doc = Bytes();
    const std::size_t length = doc.size();
    std::size_t open = 0;
    // The bytes are checked for garbage a stretch at a time, each twice the one
    // before, so the work stays within twice the table's bytes. A stretch ends
    // before a byte that continues a character, so that the next one starts
    // where a character does.
    std::size_t stretch = 256;
    for (std::size_t from = start; from < length; stretch *= 2) {
        if (!docxml::Running())
            return {std::string_view::npos, from};
        std::size_t to = std::min(length, from + stretch);
        for (int back = 0; back < 3 && to < length && to > from + 1 &&
                           (static_cast<unsigned char>(doc[to]) & 0xC0u) == 0x80u;
             ++back)
            --to;
        const std::size_t garbage = GarbageFrom(from, to);
        const std::size_t end =
            docxml::FirstTableTag(doc, from, garbage, [&](std::size_t, int tag) {
                if (tag > 0)
                    ++open;
                else if (--open == 0)
                    return true;
                return false;
            });
        if (end < garbage)
            return {end, end};
        if (garbage < to)
            return {std::string_view::npos, garbage};
        from = to;
    }
    return {std::string_view::npos, length};
}

// The numbering test of a top-level paragraph: a start position set at each
// "<w:numPr>" at i and an end position set at i for each "</w:numPr>" at i+9, both
// 0 at first; the paragraph is numbered once they differ. So an empty block
// ("<w:numPr></w:numPr>") does not count.
bool DocXml::IsNumbered(int start, int end) const {
    const std::string_view doc = Doc();
    const std::size_t from = static_cast<std::size_t>(start);
    const std::size_t to = static_cast<std::size_t>(end);
    std::size_t open = 0;
    std::size_t close = 0;
    bool numbered = false;
    docxml::ScanLtPolling(doc.data(), from, std::min(doc.size(), to + 10), [&](std::size_t j) {
        // The element's first letter tells most other tags apart at once.
        if (doc.size() - j < 9 || (doc[j + 3] != 'n' && doc[j + 4] != 'n'))
            return;
        if (j <= to && docxml::At(doc, j, "<w:numPr>")) {
            open = j;
            // An end tag right after it sets the end at the same position, before
            // the two are compared.
            if (docxml::At(doc, j + 9, "</w:numPr>"))
                close = j;
        } else if (j >= from + 9 && j - 9 <= to && docxml::At(doc, j, "</w:numPr>"))
            close = j - 9;
        else
            return;
        if (open != close)
            numbered = true;
    });
    return numbered;
}

std::uint32_t DocXml::RunFormat(std::string_view block) {
    const std::hash<std::string_view> hash;
    BlockFormat& slot =
        m_blockFormats[(hash(block) ^ hash(m_props.m_strAlign) * 31) & (m_blockFormats.size() - 1)];
    const bool numbered = m_props.m_bNumbered;
    if (slot.format != kNoFormat && slot.block == block && slot.align == m_props.m_strAlign) {
        m_props = m_formats[slot.format];
    } else {
        docxml::ApplyRunPropsBlock(m_props, block);
        slot = {block, m_props.m_strAlign, m_formats.Add(m_props)};
    }
    m_props.m_bNumbered = numbered;
    return slot.format;
}

// The paragraph-end item of the paragraph just parsed; in a table it keeps the
// row and cell of its paragraph.
void DocXml::AppendParagraphEnd() {
    m_item.m_nTextPos = m_item.m_nTextLen = 0;
    m_item.m_nFormat = FormatTable::kParaEndFormat;
    m_item.m_bNumbered = false;
    m_item.m_bBreakBefore = false;
    m_item.m_bParaEnd = true;
    m_items.push_back(m_item);
}

// Appends the items of the paragraph whose marks are start ("<w:p" at start) and
// end ("</w:p>" at end + 12). Sets the alignment from the paragraph's first
// "<w:jc w:val=" ("NULL" without one), then makes an item of every text element
// with the formatting of its run: what the run's own block states, nothing when
// it has none. A block or text element counts only from a start tag seen in this
// paragraph: an end tag without one is passed over. Returns 1.
int DocXml::ParseParagraph(int start, int end) {
    const std::string_view doc = Doc();
    const std::size_t from = static_cast<std::size_t>(start);
    const std::size_t to = static_cast<std::size_t>(end);

    const std::string_view para = Piece(from, to - from);
    const std::size_t jc = FindJc(para);
    m_props.m_strAlign =
        jc == std::string_view::npos ? std::string_view("NULL") : docxml::ValueAfter(para, jc);

    // The block of the run being parsed (empty: none), and its format once an
    // item needs it.
    std::string_view block;
    std::uint32_t format = kNoFormat;
    bool inRun = false;
    auto stateNothing = [&] {
        block = {};
        format = kNoFormat;
    };

    bool inBlock = false; // a "<w:rPr>" was seen since the last block was taken
    std::size_t s = 0;
    bool inText = false; // a text start tag was seen since the last text was taken
    std::size_t ts = 0;
    bool lineBreak = false; // a line break was seen since the last text was taken
    docxml::ScanLtPolling(doc.data(), from, std::min(doc.size(), to + 8), [&](std::size_t j) {
        if (j + 4 >= doc.size())
            return; // no tag of the paragraph fits in fewer than 5 bytes
        const bool endTag = doc[j + 1] == '/';
        const char name = doc[j + (endTag ? 4 : 3)]; // the letter after "w:"
        if (name == 'r') {
            if (!endTag && j <= to && docxml::At(doc, j, "<w:rPr>")) {
                inBlock = true;
                s = j;
            } else if (endTag && j >= from + 7 && j - 7 <= to && docxml::At(doc, j, "</w:rPr>")) {
                const std::size_t e = j - 7;
                if (inBlock && e > s) {
                    // A block outside runs formats nothing.
                    if (inRun) {
                        block = Piece(s + 7, e - s);
                        format = kNoFormat;
                    }
                    inBlock = false;
                }
            } else if (j >= from + kRunTagOffset && j - kRunTagOffset <= to) {
                const RunTag tag = RunTagAt(doc, j);
                if (tag != RunTag::None) {
                    stateNothing();
                    inRun = tag == RunTag::Start;
                }
            }
        } else if ((name == 'b' || name == 'c') && !endTag) {
            if (inRun && j <= to && LineBreakAt(doc, j))
                lineBreak = true;
        } else if (name == 't') {
            if (!endTag && j <= to && docxml::At(doc, j, "<w:t") &&
                (doc[j + 4] == '>' || doc[j + 4] == ' ')) {
                inText = true;
                ts = j;
            } else if (endTag && j >= from + 5 && j - 5 <= to && docxml::At(doc, j, "</w:t>")) {
                const std::size_t te = j - 5;
                if (inText && te > ts) {
                    std::string_view text = Piece(ts + 5, te - ts);
                    // The text runs from the fifth byte of the start tag; with
                    // xml:space="preserve" the attribute and the closing bracket
                    // take its first 21 bytes. Only an attribute at that place is
                    // taken off: a text that merely names the attribute keeps its
                    // characters.
                    if (text.starts_with("xml:space="))
                        text.remove_prefix(std::min<std::size_t>(21, text.size()));
                    if (format == kNoFormat)
                        format = RunFormat(block);
                    m_item.m_nTextPos = static_cast<std::uint32_t>(text.data() - doc.data());
                    m_item.m_nTextLen = static_cast<std::uint32_t>(text.size());
                    m_item.m_nFormat = format;
                    m_item.m_bParaEnd = false;
                    m_item.m_bNumbered = m_props.m_bNumbered;
                    m_item.m_bBreakBefore = lineBreak;
                    m_items.push_back(m_item);
                    inText = false;
                    lineBreak = false;
                }
            }
        }
    });
    return 1;
}

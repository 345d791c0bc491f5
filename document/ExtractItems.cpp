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
// element as beginning a new line, and a tab ("<w:tab", "<w:ptab") inside a run
// as following a gap (the tab stops of the paragraph properties lie outside
// runs). A text element holds no tag: a "<" in its content that begins neither
// its end tag nor a comment, processing instruction or CDATA section that ends
// before the paragraph does is damage (garbled markup that is still text). The
// element is not whole, and the paragraph ends there, keeping the whole text
// elements before it. The walk passes over the holes it is given (the
// paragraphs and tables of a text box, which have markers of their own) and the
// alternatives that the page leaves out (Alternatives.h). Tags never overlap,
// and a tag that begins before another is met by that walk no later than the
// other wherever their order matters, so visiting the tags in the order they
// begin gives the same items as that walk.
//
// Formatting does not travel: every run starts with nothing stated, a block
// formats only the run it lies in, and a block outside runs (the paragraph
// mark's, in the paragraph properties) formats nothing.

#include "document/Alternatives.h"
#include "document/DocXml.h"
#include "document/HtmlText.h"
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

// "<w:tab" or "<w:ptab" followed by "/", ">" or a blank (not "<w:tabs>").
bool TabAt(std::string_view doc, std::size_t j) {
    const std::size_t name = docxml::At(doc, j, "<w:tab")    ? 6
                             : docxml::At(doc, j, "<w:ptab") ? 7
                                                             : 0;
    return name != 0 && j + name < doc.size() &&
           (doc[j + name] == '/' || doc[j + name] == '>' || docxml::IsXmlSpace(doc[j + name]));
}

// Where the text of the text element whose start tag "<w:t ..." (with
// attributes) begins at ts lies, when its content ends at `end`: after the
// tag's ">" (quoted values passed over); `end` when the tag has none before it.
std::size_t TextAfterAttributes(std::string_view doc, std::size_t ts, std::size_t end) {
    constexpr std::string_view preserve = " xml:space=\"preserve\">";
    if (end - ts >= 4 + preserve.size() && doc.substr(ts + 4, preserve.size()) == preserve)
        return ts + 4 + preserve.size(); // the common start tag, at once
    for (std::size_t k = ts + 4; k < end; ++k) {
        const char c = doc[k];
        if (c == '>')
            return k + 1;
        if (c == '"' || c == '\'') {
            const std::size_t close = doc.substr(0, end).find(c, k + 1);
            if (close == std::string_view::npos)
                return end;
            k = close;
        }
    }
    return end;
}

// A text element's end tag at j: "</w:t>", or "</w:t" with white space before
// its ">".
bool TextEndAt(std::string_view doc, std::size_t j) {
    if (!docxml::At(doc, j, "</w:t"))
        return false;
    std::size_t k = j + 5;
    while (k < doc.size() && docxml::IsXmlSpace(doc[k]))
        ++k;
    return k < doc.size() && doc[k] == '>';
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
    m_leftOut.clear();
    m_bMarkupInText = false;
    if (m_nFirstAlternate != kNone)
        m_leftOut = docxml::AlternativesLeftOut(Bytes(), m_nFirstAlternate);
    PairParagraphs();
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
    std::size_t nested = 0;      // the next of m_nestedEnds
    std::size_t selfClosing = 0; // the next of m_selfClosing
    // Every marker may start a paragraph or a table; the last one only gives
    // what the damage left of it.
    for (std::size_t i = 0; i < n; ++i) {
        if (!docxml::Running())
            break;
        const DocMarker& m = m_markers[i];
        const bool last = i + 1 == n;
        if (last && (m.m_strName.code() == MarkerName::ParaEnd ||
                     m.m_strName.code() == MarkerName::TableEnd || !BytesDamaged()))
            break;
        // A paragraph or table of an alternative left out gives nothing.
        if (m.m_strName.code() != MarkerName::ParaEnd && !m_leftOut.empty() &&
            docxml::InRanges(m_leftOut, TagOf(m)))
            continue;
        if (m.m_strName.code() == MarkerName::ParaStart) {
            while (nested < m_nestedEnds.size() && m_nestedEnds[nested].first < i)
                ++nested;
            while (selfClosing < m_selfClosing.size() && m_selfClosing[selfClosing] < i)
                ++selfClosing;
            ++k;
            if (!last && m_markers[i + 1].m_strName.code() == MarkerName::ParaEnd)
                progress();
            if (nested < m_nestedEnds.size() && m_nestedEnds[nested].first == i) {
                ExtractOwnText(i, m_nestedEnds[nested].second);
                AppendParagraphEnd();
            } else if (selfClosing < m_selfClosing.size() && m_selfClosing[selfClosing] == i) {
                AppendParagraphEnd();
            } else if (ExtractParagraph(i)) {
                AppendParagraphEnd();
            }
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

// Pairs each paragraph start with its own end, counting the paragraphs nested
// in it (a text box's): the latest paragraph still open takes each "ParaEnd". A
// self-closing paragraph is never open. Records the paragraphs whose own end is
// not the marker right after them, and the self-closing paragraphs that a
// "ParaEnd" of another paragraph follows.
void DocXml::PairParagraphs() {
    m_nestedEnds.clear();
    m_selfClosing.clear();
    const std::string_view doc = Bytes();
    std::vector<std::uint32_t> open;
    std::size_t selfClosed = kNone; // a self-closing paragraph right before
    std::size_t nextGt = 0;
    // Nothing after the last "ParaEnd" pairs: the pass ends there (at once in a
    // document without paragraph ends).
    std::size_t n = m_bParaEnds ? m_markers.size() : 0;
    while (n > 0 && m_markers[n - 1].m_strName.code() != MarkerName::ParaEnd)
        --n;
    for (std::size_t i = 0, polled = 0; i < n; ++i, ++polled) {
        if (polled % docxml::kPollBytes == 0 && !docxml::Running())
            break;
        const DocMarker& m = m_markers[i];
        const std::size_t before = selfClosed;
        selfClosed = kNone;
        if (m.m_strName.code() == MarkerName::ParaStart) {
            // Outside other paragraphs a start directly followed by an end pairs
            // with it (were it self-closing, that end would have no paragraph):
            // the common case needs no look at the tag.
            if (open.empty() && i + 1 < n &&
                m_markers[i + 1].m_strName.code() == MarkerName::ParaEnd)
                ++i;
            else if (docxml::IsSelfClosingTag(doc, static_cast<std::size_t>(m.m_nPos), nextGt))
                selfClosed = i;
            else
                open.push_back(static_cast<std::uint32_t>(i));
        } else if (m.m_strName.code() == MarkerName::ParaEnd && !open.empty()) {
            if (before != kNone)
                m_selfClosing.push_back(static_cast<std::uint32_t>(before));
            if (open.back() + 1 != i)
                m_nestedEnds.emplace_back(open.back(), static_cast<std::uint32_t>(i));
            open.pop_back();
        }
    }
    std::sort(m_nestedEnds.begin(), m_nestedEnds.end());
}

// The marker of the own end of the paragraph that is not self-closing at marker
// k (PairParagraphs); kNone when it has none.
std::size_t DocXml::OwnEnd(std::size_t k) const {
    if (k + 1 < m_markers.size() && m_markers[k + 1].m_strName.code() == MarkerName::ParaEnd)
        return k + 1;
    const auto it = std::lower_bound(m_nestedEnds.begin(), m_nestedEnds.end(),
                                     std::make_pair(static_cast<std::uint32_t>(k), 0u));
    return it != m_nestedEnds.end() && it->first == k ? it->second : kNone;
}

// A paragraph that holds paragraphs of its own (a text box's), ending at the
// marker e: its own text. The paragraphs and tables nested in it are holes that
// the walk passes over (they give their items from their own markers), so each
// byte is read once whatever the nesting. It is read up to the first garbage in
// its own bytes; its alignment and numbering are those of its properties, before
// the first hole.
void DocXml::ExtractOwnText(std::size_t i, std::size_t e) {
    const std::string_view doc = Bytes();
    const auto start = static_cast<std::size_t>(m_markers[i].m_nPos);
    const std::size_t end = TagOf(m_markers[e]) + 6; // after "</w:p>"
    m_holes.clear();
    std::size_t nextGt = 0;
    for (std::size_t k = i + 1; k < e;) {
        const DocMarker& m = m_markers[k];
        std::size_t next = k + 1;
        if (m.m_strName.code() == MarkerName::ParaStart &&
            !docxml::IsSelfClosingTag(doc, static_cast<std::size_t>(m.m_nPos), nextGt)) {
            const std::size_t own = OwnEnd(k);
            if (own != kNone && own < e) {
                m_holes.emplace_back(TagOf(m), TagOf(m_markers[own]) + 6);
                next = own + 1;
            }
        } else if (m.m_strName.code() == MarkerName::TableStart &&
                   m_markers[k + 1].m_strName.code() == MarkerName::TableEnd) {
            m_holes.emplace_back(TagOf(m), TagOf(m_markers[k + 1]) + 8);
            next = k + 2;
        }
        k = next;
    }
    // The first garbage in the paragraph's own bytes.
    std::size_t limit = end;
    std::size_t from = start;
    for (std::size_t h = 0; h <= m_holes.size() && limit == end; ++h) {
        const std::size_t to = h < m_holes.size() ? m_holes[h].first : end;
        if (from < to) {
            const std::size_t garbage = GarbageFrom(from, to);
            limit = garbage < to ? garbage : end;
        }
        if (h < m_holes.size())
            from = m_holes[h].second;
    }
    m_nLimit = limit;
    if (IsNumbered(m_markers[i].m_nPos, static_cast<int>(std::min(TagOf(m_markers[i + 1]), limit))))
        m_props.m_bNumbered = true;
    ParseParagraph(m_markers[i].m_nPos,
                   limit == end ? m_markers[e].m_nPos : static_cast<int>(limit), &m_holes);
    m_nLimit = Bytes().size();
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
            const std::size_t before = m_items.size();
            // Cut by markup in a text element, it is a cut paragraph.
            if (ParseParagraph(m.m_nPos, next->m_nPos) == 0)
                return m_items.size() > before;
        } else {
            return ParseCut(start, garbage);
        }
        return true;
    }
    // Without damage before the next tag this is no cut paragraph (in an
    // undamaged document there is none); the last one only in a damaged one.
    if (!next && !BytesDamaged())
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
    m_item.m_bTabBefore = false;
    m_item.m_bParaEnd = true;
    m_items.push_back(m_item);
}

// Appends the items of the paragraph whose marks are start ("<w:p" at start) and
// end ("</w:p>" at end + 12). Sets the alignment from the paragraph's first
// "<w:jc w:val=" ("NULL" without one), then makes an item of every text element
// with the formatting of its run: what the run's own block states, nothing when
// it has none. A block or text element counts only from a start tag seen in this
// paragraph: an end tag without one is passed over. Markup inside a text element
// ends the walk there, that element not taken; returns 0 then, else 1.
int DocXml::ParseParagraph(int start, int end, const docxml::ByteRanges* holes) {
    const std::string_view doc = Doc();
    const std::size_t from = static_cast<std::size_t>(start);
    const std::size_t to = static_cast<std::size_t>(end);

    const std::size_t firstHole = holes && !holes->empty() ? holes->front().first : to;
    const std::string_view para = Piece(from, std::min(to, firstHole) - from);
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
    bool lineBreak = false;    // a line break was seen since the last text was taken
    bool tab = false;          // a tab was seen since the last text was taken
    bool cut = false;          // markup inside a text element ended the walk
    std::size_t markupEnd = 0; // the end of a comment, PI or CDATA in the text
    // The walk ends a few bytes past `to`, where the paragraph's last tags lie;
    // a text element's comments and the like end before it.
    const std::size_t walkEnd = std::min(doc.size(), to + 8);
    const std::string_view walked = doc.substr(0, walkEnd);
    const bool anyLeftOut = !m_leftOut.empty();
    docxml::RangeCursor leftOut(m_leftOut, anyLeftOut ? from : 0);
    auto visit = [&](std::size_t j) {
        if (cut || j + 4 >= doc.size())
            return; // no tag of the paragraph fits in fewer than 5 bytes
        if (inText && j < markupEnd)
            return; // inside a comment or the like of the text
        if (inText && !TextEndAt(doc, j)) {
            // Inside a text element only its end tag, comments, processing
            // instructions and CDATA sections (read over whole) may begin.
            markupEnd = docxml::MarkupEnd(walked, j);
            if (markupEnd == 0)
                cut = true;
            return;
        }
        if (anyLeftOut && leftOut.Holds(j))
            return;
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
            } else if (!endTag && inRun && j <= to && TabAt(doc, j)) {
                tab = true;
            } else if (endTag && inText && j >= from + 5 && j - 5 <= to) {
                // At a text end tag (TextEndAt, as inText holds here).
                const std::size_t te = j - 5;
                inText = false;
                if (te > ts) {
                    // The text runs from the end of the start tag: its fifth
                    // byte, or after the ">" of its attributes (xml:space). A
                    // text that merely names an attribute keeps its characters.
                    const std::size_t textFrom =
                        doc[ts + 4] == '>' ? ts + 5 : TextAfterAttributes(doc, ts, te + 5);
                    const std::string_view text = Piece(textFrom, te + 5 - textFrom);
                    if (format == kNoFormat)
                        format = RunFormat(block);
                    m_item.m_nTextPos = static_cast<std::uint32_t>(text.data() - doc.data());
                    m_item.m_nTextLen = static_cast<std::uint32_t>(text.size());
                    m_item.m_nFormat = format;
                    m_item.m_bParaEnd = false;
                    m_item.m_bNumbered = m_props.m_bNumbered;
                    m_item.m_bBreakBefore = lineBreak;
                    m_item.m_bTabBefore = tab;
                    m_items.push_back(m_item);
                    lineBreak = false;
                    tab = false;
                }
            }
        } else if (name == 'p') {
            if (!endTag && inRun && j <= to && TabAt(doc, j))
                tab = true;
        }
    };
    // The stretches between the holes, in order.
    std::size_t hole = 0;
    for (std::size_t a = from; a < walkEnd;) {
        std::size_t stretchEnd = walkEnd;
        std::size_t next = walkEnd;
        const bool atHole = holes && hole < holes->size() && (*holes)[hole].first < walkEnd;
        if (atHole) {
            stretchEnd = (*holes)[hole].first;
            next = (*holes)[hole].second;
            ++hole;
        }
        if (!docxml::ScanLtPolling(doc.data(), a, stretchEnd, visit))
            break;
        // A hole inside a text element is markup inside it.
        cut = cut || (inText && atHole);
        if (cut)
            break;
        a = next;
    }
    if (cut)
        m_bMarkupInText = true;
    return cut ? 0 : 1;
}

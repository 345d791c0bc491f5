#include "package/RebuildCopies.h"

#include "document/TagScan.h"
#include "package/CutElement.h"
#include "package/RebuildScan.h"
#include "package/XmlCheck.h"
#include "package/XmlTags.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace docxml {
namespace {

// Window offsets of the scan: a marker's tag begins this many bytes after its position.
constexpr std::size_t kParaEndOffset = 12;
constexpr std::size_t kTableStartOffset = 18;
constexpr std::size_t kTableEndOffset = 25;

constexpr std::string_view kParagraphEnd = " </w:p>";
constexpr std::string_view kTableEnd = "</w:tbl>";

std::size_t TagOf(const DocMarker& m) {
    const std::size_t pos = static_cast<std::size_t>(m.m_nPos);
    if (m.m_strName == "ParaEnd")
        return pos + kParaEndOffset;
    if (m.m_strName == "TableStart")
        return pos + kTableStartOffset;
    if (m.m_strName == "TableEnd")
        return pos + kTableEndOffset;
    return pos;
}

using Extents = std::vector<std::pair<std::size_t, std::size_t>>;

// Where each paragraph that is not self-closing ends: (position of its start tag,
// position of its own "</w:p>"), in the order of the start tags. Found in one pass
// that pairs every "</w:p>" with the latest paragraph still open; a paragraph whose
// end is not in the bytes has no pair. The same pass finds the content controls
// outside text boxes: (position of a "<w:sdt" start tag, one past its own
// "</w:sdt>").
Extents ParagraphEnds(std::string_view doc, Extents& controls) {
    Extents ends;
    std::vector<std::size_t> open;
    std::vector<std::size_t> openControls;
    std::size_t boxes = 0;  // text boxes open
    std::size_t nextGt = 0; // the first ">" at or after the tag looked at
    ForEachLt(doc.data(), 0, doc.size(), [&](std::size_t j) {
        // Every tag looked for is a "w:" tag whose name begins with p, s or t.
        const std::size_t name = j + 1 < doc.size() && doc[j + 1] == '/' ? j + 2 : j + 1;
        if (name + 3 > doc.size() || doc[name] != 'w' || doc[name + 1] != ':')
            return;
        const char first = doc[name + 2];
        if (first != 'p' && first != 's' && first != 't')
            return;
        if (At(doc, j, "</w:p>")) {
            if (!open.empty()) {
                ends.emplace_back(open.back(), j);
                open.pop_back();
            }
            return;
        }
        if (At(doc, j, "<w:sdt")) {
            const char c = j + 6 < doc.size() ? doc[j + 6] : '/';
            if (c == '>' || IsXmlSpace(c))
                openControls.push_back(boxes == 0 ? j : std::string_view::npos);
            return;
        }
        if (At(doc, j, "</w:sdt>")) {
            if (!openControls.empty()) {
                if (openControls.back() != std::string_view::npos)
                    controls.emplace_back(openControls.back(), j + 8);
                openControls.pop_back();
            }
            return;
        }
        if (At(doc, j, "<w:txbxContent>")) {
            ++boxes;
            return;
        }
        if (At(doc, j, "</w:txbxContent>")) {
            boxes -= boxes > 0 ? 1 : 0;
            return;
        }
        if (!IsParaStartTag(doc, j))
            return;
        if (nextGt <= j) {
            const void* gt = std::memchr(doc.data() + j, '>', doc.size() - j);
            nextGt = gt ? static_cast<std::size_t>(static_cast<const char*>(gt) - doc.data())
                        : doc.size();
        }
        if (nextGt < doc.size() && doc[nextGt - 1] != '/')
            open.push_back(j);
    });
    std::sort(ends.begin(), ends.end());
    std::sort(controls.begin(), controls.end());
    return ends;
}

// One past the end tag of a copy's element in the document.
std::size_t OwnEnd(const Copy& copy) {
    if (copy.endTag == kParagraphEnd)
        return copy.to + 6; // "</w:p>"
    return copy.to + copy.endTag.size();
}

// Whether the content of the content control doc[from, to) is block-level: the
// children of its w:sdtContent are paragraphs, tables, content controls and the
// marks that may stand among them (a control around runs, rows or cells may not
// stand in the body). False where the tags do not nest, and once `budget` (bytes
// that may still be looked through) does not cover the control: controls nested
// deep in one another are each looked through.
bool HoldsBlocks(std::string_view doc, std::size_t from, std::size_t to, std::size_t& budget) {
    if (to - from > budget)
        return false;
    budget -= to - from;
    static constexpr std::string_view kBlocks[] = {"w:p",
                                                   "w:tbl",
                                                   "w:sdt",
                                                   "w:customXml",
                                                   "w:bookmarkStart",
                                                   "w:bookmarkEnd",
                                                   "w:permStart",
                                                   "w:permEnd",
                                                   "w:proofErr",
                                                   "w:commentRangeStart",
                                                   "w:commentRangeEnd",
                                                   "w:moveFromRangeStart",
                                                   "w:moveFromRangeEnd",
                                                   "w:moveToRangeStart",
                                                   "w:moveToRangeEnd"};
    const std::string_view bytes = doc.substr(0, to);
    std::vector<std::string_view> open;
    std::size_t pos = from;
    while (const std::optional<Tag> tag = NextTag(bytes, pos)) {
        if (tag->kind == Tag::Kind::End) {
            if (open.empty() || open.back() != tag->name)
                return false;
            open.pop_back();
            if (open.empty())
                return pos == to;
            continue;
        }
        if (open.size() == 2 && open[1] == "w:sdtContent" &&
            std::find(std::begin(kBlocks), std::end(kBlocks), tag->name) == std::end(kBlocks))
            return false;
        if (tag->kind == Tag::Kind::Start) {
            if (open.size() >= kMaxCopyDepth)
                return false;
            open.push_back(tag->name);
        }
    }
    return false;
}

constexpr int kMaxReselectDepth = 8;

} // namespace

CopySelector::CopySelector(std::string_view doc, const std::vector<DocMarker>& markers)
    : m_doc(doc), m_markers(markers), m_paragraphEnds(ParagraphEnds(doc, m_controls)) {}

std::vector<Copy> CopySelector::Select(std::size_t first, std::size_t last, bool ownEnds,
                                       bool ownEndOfFirst, std::size_t controlsFrom) const {
    const std::string_view doc = m_doc;
    const std::vector<DocMarker>& markers = m_markers;
    const std::vector<std::pair<std::size_t, std::size_t>>& paragraphEnds = m_paragraphEnds;
    std::vector<Copy> copies;
    // The first marker after `i` whose tag begins at or after `end`.
    const auto after = [&](std::size_t i, std::size_t end) {
        std::size_t j = i + 1;
        while (j < markers.size() && TagOf(markers[j]) < end)
            ++j;
        return j;
    };
    for (std::size_t i = first; i < last && i + 1 < markers.size(); ++i) {
        const DocMarker& marker = markers[i];
        const DocMarker& next = markers[i + 1];
        if (marker.m_strName == "ParaStart") {
            const std::size_t from = static_cast<std::size_t>(marker.m_nPos);
            const auto own = ownEnds && (i != first || ownEndOfFirst)
                                 ? std::lower_bound(paragraphEnds.begin(), paragraphEnds.end(),
                                                    std::make_pair(from, std::size_t{0}))
                                 : paragraphEnds.end();
            if (own != paragraphEnds.end() && own->first == from) {
                const std::size_t nextMarker = after(i, own->second + 6);
                copies.push_back({from, own->second, kParagraphEnd, i, nextMarker, true});
                i = nextMarker - 1;
            } else if (next.m_strName == "ParaEnd" && IsWholeParagraph(doc, from, TagOf(next))) {
                copies.push_back({from, TagOf(next), kParagraphEnd, i, i + 1, false});
            }
        } else if (marker.m_strName == "TableStart" && next.m_strName == "TableEnd") {
            const std::size_t from = TagOf(marker);
            const std::size_t to = MatchingTableEnd(doc, from);
            if (to == std::string_view::npos)
                continue; // a cut table: what may stand after it is chosen on
            const std::size_t nextMarker = after(i, to + kTableEnd.size());
            copies.push_back({from, to, kTableEnd, i, nextMarker, false});
            i = nextMarker - 1;
        }
    }
    if (m_controls.empty() || copies.empty())
        return copies;
    // A content control at body level stands for the copies inside it: it begins and
    // ends between copies and holds blocks.
    std::size_t budget = 4 * doc.size() + (1u << 20);
    std::vector<Copy> wrapped;
    std::size_t next = 0; // the first copy not yet handed on
    for (const auto& [begin, end] : m_controls) {
        if (begin < controlsFrom || (!wrapped.empty() && begin < OwnEnd(wrapped.back())))
            continue;
        while (next < copies.size() && copies[next].from < begin)
            wrapped.push_back(copies[next++]);
        if (!wrapped.empty() && OwnEnd(wrapped.back()) > begin)
            continue; // inside a copy
        std::size_t inside = next;
        while (inside < copies.size() && OwnEnd(copies[inside]) <= end)
            ++inside;
        if (inside == next || (inside < copies.size() && copies[inside].from < end) ||
            !HoldsBlocks(doc, begin, end, budget))
            continue;
        Copy control{begin, end, {}, copies[next].firstMarker, copies[inside - 1].nextMarker,
                     false};
        control.control = true;
        wrapped.push_back(control);
        next = inside;
    }
    wrapped.insert(wrapped.end(), copies.begin() + static_cast<std::ptrdiff_t>(next), copies.end());
    return wrapped;
}

namespace {

// The bytes of one copy: its bytes of the document and a fresh end tag; empty when
// there is no memory for them (the copy is left out).
std::string CopyBytes(std::string_view doc, const Copy& copy) {
    std::string piece;
    try {
        piece.reserve(copy.to - copy.from + copy.endTag.size());
        piece.append(doc.substr(copy.from, copy.to - copy.from));
        piece.append(copy.endTag);
    } catch (const std::bad_alloc&) {
        piece.clear();
    }
    return piece;
}

std::size_t CopySize(const Copy& copy) {
    return copy.to - copy.from + copy.endTag.size();
}

// One copy that did not stand in its run: kept when it stands on its own (`tried`:
// known not to), else what lies inside it or what Prune keeps of it.
void AddAlone(BodyChecker& checker, const CopySelector& selector, std::string_view doc,
              const Copy& copy, bool tried, int depth, std::vector<std::string>& out);

constexpr std::string_view kBodyStart = "<w:body>";
constexpr std::string_view kBodyEnd = "</w:body></w:document>";

// A run of copies in one document (the head, "<w:body>", the copies, the body's and
// document's ends) and the verdict of its first check.
struct Run {
    std::size_t first = 0;
    std::size_t last = 0;
    std::string bytes;                 // empty when there was no memory for it
    std::vector<std::size_t> copyEnds; // of copies[first + k], in bytes
    bool whole = false;                // the run is well-formed
    std::vector<std::size_t> ends;     // where top-level elements ended before an error
};

void MakeRun(std::string_view head, std::string_view doc, const std::vector<Copy>& copies,
             Run& run) noexcept {
    try {
        std::size_t size = head.size() + kBodyStart.size() + kBodyEnd.size();
        for (std::size_t i = run.first; i < run.last; ++i)
            size += CopySize(copies[i]);
        run.bytes.reserve(size);
        run.bytes.append(head);
        run.bytes.append(kBodyStart);
        for (std::size_t i = run.first; i < run.last; ++i) {
            run.bytes.append(doc.substr(copies[i].from, copies[i].to - copies[i].from));
            run.bytes.append(copies[i].endTag);
            run.copyEnds.push_back(run.bytes.size());
        }
        run.bytes.append(kBodyEnd);
        run.whole = IsSoundBodyXml(run.bytes, 3, run.ends);
    } catch (const std::bad_alloc&) {
        run.bytes.clear();
        run.copyEnds.clear();
        run.ends.clear();
    }
}

// The runs' first checks, side by side on a few threads: each is a parse of its own.
void MakeRuns(std::string_view head, std::string_view doc, const std::vector<Copy>& copies,
              std::vector<Run>& runs) {
    const std::size_t threads =
        runs.size() < 2 ? 1 : std::min<std::size_t>(4, std::thread::hardware_concurrency());
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back([&, t] {
                for (std::size_t r = t; r < runs.size(); r += threads)
                    MakeRun(head, doc, copies, runs[r]);
            });
        } catch (const std::system_error&) {
            break; // no thread to be had: fewer helpers
        }
    }
    const std::size_t step = helpers.size() + 1;
    for (std::size_t r = 0; r < runs.size(); ++r)
        if (r % threads == 0 || (r % threads) >= step)
            MakeRun(head, doc, copies, runs[r]);
    for (std::thread& helper : helpers)
        helper.join();
}

void AddPieces(BodyChecker& checker, const CopySelector& selector, std::string_view doc,
               const std::vector<Copy>& copies, int depth, std::vector<std::string>& out) {
    const std::string_view head = checker.Head();
    const std::size_t prefix = head.size() + kBodyStart.size();
    // Runs of about kBatchBytes, made and checked a few at a time.
    constexpr std::size_t kRunsAtOnce = 16;
    for (std::size_t next = 0; next < copies.size();) {
        std::vector<Run> runs;
        while (next < copies.size() && runs.size() < kRunsAtOnce) {
            Run run;
            run.first = next;
            std::size_t size = 0;
            while (next < copies.size() &&
                   (next == run.first || size + CopySize(copies[next]) <= BodyChecker::kBatchBytes))
                size += CopySize(copies[next++]);
            run.last = next;
            runs.push_back(std::move(run));
        }
        MakeRuns(head, doc, copies, runs);
        for (Run& run : runs) {
            // A run that is well-formed stands as one piece. Otherwise the copies that
            // ended cleanly before the first error stand as one piece, the copy after
            // them is looked at on its own, and the rest of the run is checked again,
            // with the head written over the bytes already handled: one parse per
            // damaged copy.
            std::size_t first = run.first;
            const std::size_t last = run.last;
            if (run.bytes.empty()) {
                // No memory for the run: each copy on its own.
                for (; first < last; ++first)
                    AddAlone(checker, selector, doc, copies[first], false, depth, out);
                continue;
            }
            std::size_t offset = 0; // where the document of the copies from `first` on begins
            bool whole = run.whole;
            std::vector<std::size_t> ends = std::move(run.ends);
            while (first < last) {
                std::size_t standing = whole ? last - first : 0; // copies from `first` on
                for (std::size_t e = 0; !whole && first + standing < last;) {
                    const std::size_t end = run.copyEnds[first + standing - run.first] - offset;
                    while (e < ends.size() && ends[e] < end)
                        ++e;
                    if (e == ends.size() || ends[e] != end)
                        break;
                    ++standing;
                }
                const std::size_t begin =
                    first == run.first ? prefix : run.copyEnds[first - 1 - run.first];
                const bool onlyThis = standing == 0 && first + 1 == last;
                if (standing > 0)
                    out.push_back(run.bytes.substr(
                        begin, run.copyEnds[first + standing - 1 - run.first] - begin));
                first += standing;
                if (first == last)
                    break;
                // A run of this copy alone has failed already.
                AddAlone(checker, selector, doc, copies[first], onlyThis, depth, out);
                ++first;
                if (first == last)
                    break;
                // The head goes right before the next copy, over bytes already handled.
                offset = run.copyEnds[first - 1 - run.first] - prefix;
                run.bytes.replace(offset, prefix, std::string(head) + std::string(kBodyStart));
                ends.clear();
                whole = IsSoundBodyXml(std::string_view(run.bytes).substr(offset), 3, ends);
            }
            run.bytes.clear();
            run.bytes.shrink_to_fit();
        }
    }
}

void AddAlone(BodyChecker& checker, const CopySelector& selector, std::string_view doc,
              const Copy& copy, bool tried, int depth, std::vector<std::string>& out) {
    std::string piece = CopyBytes(doc, copy);
    if (piece.empty())
        return;
    if (!tried && checker.Stands(piece)) {
        out.push_back(std::move(piece));
    } else if (copy.control && depth < kMaxReselectDepth) {
        // A damaged content control gives way to what it holds.
        AddPieces(checker, selector, doc,
                  selector.Select(copy.firstMarker, copy.nextMarker, true, true, copy.from + 1),
                  depth + 1, out);
    } else if (copy.ownEnd && copy.nextMarker > copy.firstMarker + 2 && depth < kMaxReselectDepth) {
        // What lies inside stands on its own: the paragraphs of a text box, or the
        // paragraphs that a damaged end tag made part of this one.
        AddPieces(checker, selector, doc,
                  selector.Select(copy.firstMarker, copy.nextMarker, depth + 1 < kMaxReselectDepth,
                                  false, copy.from + 1),
                  depth + 1, out);
    } else if (std::optional<std::string> part = checker.Prune(piece)) {
        out.push_back(std::move(*part));
    }
}

// Whether a paragraph (not self-closing) or table of the markers lies outside every
// copy: one that damage may have cut off from its end.
bool HasElementWithoutCopy(std::string_view doc, const std::vector<DocMarker>& markers,
                           const std::vector<Copy>& copies) {
    std::size_t c = 0;
    for (const DocMarker& marker : markers) {
        if (marker.m_strName != "ParaStart" && marker.m_strName != "TableStart")
            continue;
        const std::size_t at = TagOf(marker);
        while (c < copies.size() && copies[c].to < at)
            ++c;
        if (c < copies.size() && copies[c].from <= at)
            continue;
        if (marker.m_strName == "TableStart")
            return true;
        const void* gt = std::memchr(doc.data() + at, '>', doc.size() - at);
        if (!gt || static_cast<const char*>(gt)[-1] != '/')
            return true;
    }
    return false;
}

} // namespace

std::vector<std::string> BodyPieces(std::string_view head, std::string_view doc,
                                    const std::vector<DocMarker>& markers) {
    // Checking one piece at a time costs the head each time: the budget allows for
    // every byte of the document to be looked at several times.
    BodyChecker checker(head, 16 * doc.size() + (64u << 20));
    std::vector<std::string> out;
    const CopySelector selector(doc, markers);
    std::vector<Copy> copies = selector.Select();
    std::optional<DocumentCut> cut = FindDocumentCut(doc);
    bool endSurvived = false;
    if (!cut && HasElementWithoutCopy(doc, markers, copies)) {
        endSurvived = true;
        // Damage that the document's end survived may have cut a paragraph or table
        // off from its end; one that still has a copy of its own is taken apart
        // with that copy, which keeps what is whole after the damage too.
        cut = FindDocumentCut(doc, true);
        if (cut && cut->name.empty())
            cut.reset(); // damage between elements: each copy is judged as it stands
        if (cut)
            for (const Copy& copy : copies)
                if (copy.from <= cut->element && copy.to >= cut->damage) {
                    cut.reset();
                    break;
                }
    }
    if (!cut) {
        AddPieces(checker, selector, doc, copies, 0, out);
        return out;
    }
    // The element that the damage runs through gives way to its whole parts before
    // the damage; what was whole before it stays as it is, and so do the copies
    // after the damage that may stand (bytes that are no document give none) and, of
    // a paragraph, the paragraphs of its text boxes after the parts it keeps. Copies
    // that hold the damage, and the cells of a cut table, go.
    std::size_t keptEnd = cut->element;
    std::optional<std::string> part = CutElementPart(doc, *cut, keptEnd);
    const std::size_t rest = cut->name == "w:p" ? keptEnd : cut->damage;
    std::vector<Copy> before;
    std::vector<Copy> inside;
    for (const Copy& copy : copies) {
        if (copy.to <= cut->element)
            before.push_back(copy);
        else if (copy.from >= rest && (copy.from >= cut->damage || copy.to <= cut->damage))
            inside.push_back(copy);
    }
    if (endSurvived) {
        // The elements before the document's end, read back from it: the markers of a
        // cut table pass over what follows it up to the next table's end.
        const auto trailing = TrailingElements(doc, cut->damage);
        if (!trailing.empty()) {
            const std::size_t from = trailing.front().first;
            while (!inside.empty() && OwnEnd(inside.back()) > from)
                inside.pop_back();
            for (const auto& [begin, end] : trailing)
                inside.push_back({begin, end, {}, 0, 0, false});
        }
    }
    AddPieces(checker, selector, doc, before, 0, out);
    if (part) {
        if (checker.Check({*part}).front())
            out.push_back(std::move(*part));
        else if (std::optional<std::string> pruned = checker.Prune(*part))
            out.push_back(std::move(*pruned));
    }
    AddPieces(checker, selector, doc, inside, 0, out);
    return out;
}

} // namespace docxml

#pragma once
// What the rebuilt document's body is made of (internal to package/): the
// top-level paragraphs and tables of the salvaged document, chosen from the marker
// list, as far as they may stand in the rebuilt document (BodyChecker.h).

#include "document/DocMarker.h"
#include "package/BodyChecker.h"

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace docxml {

// One element copied into the rebuilt body: the bytes [from, to) of the salvaged
// document followed by a fresh end tag. The markers [firstMarker, nextMarker) are
// the ones it stands for.
struct Copy {
    std::size_t from = 0;
    std::size_t to = 0;
    std::string_view endTag;
    std::size_t firstMarker = 0;
    std::size_t nextMarker = 0;
    bool ownEnd = false;  // a paragraph copied to its own end, counting those nested in it
    bool control = false; // a content control at body level, copied with its own end tag
};

// Chooses the copies of the top-level paragraphs and tables that the markers give.
class CopySelector {
public:
    // Finds where every paragraph ends, once, for all the choices made.
    CopySelector(std::string_view doc, const std::vector<DocMarker>& markers);

    // The copies that the markers [first, last) give, in document order:
    // - A paragraph runs from its start tag to its own "</w:p>", counting the
    //   paragraphs nested in it, so a paragraph that holds a text box arrives whole,
    //   and the markers inside it are passed over. Without `ownEnds` (and for the
    //   marker `first` without `ownEndOfFirst`), and for a paragraph whose end is not
    //   in the bytes, only a "ParaStart" directly followed by a "ParaEnd" is copied,
    //   up to that end, when the tags between them nest (so a self-closing paragraph
    //   directly followed by a "ParaEnd" is copied through that end).
    // - A table runs from its "<w:tbl>" to its own "</w:tbl>", counting the tables
    //   nested in it; the markers inside are passed over. A table whose end is not
    //   in the bytes (a cut table) is left out.
    // - A content control (w:sdt) outside text boxes that begins and ends between
    //   the copies and holds at least one of them and only block-level content is
    //   copied whole, with its own end tag, in place of the copies inside it; only
    //   the controls that begin at or after `controlsFrom` (a choice made again
    //   inside a copy passes over the control that the copy is).
    std::vector<Copy> Select(std::size_t first = 0,
                             std::size_t last = std::numeric_limits<std::size_t>::max(),
                             bool ownEnds = true, bool ownEndOfFirst = true,
                             std::size_t controlsFrom = 0) const;

private:
    std::string_view m_doc;
    const std::vector<DocMarker>& m_markers;
    // (position of a "<w:sdt" start tag, one past its own "</w:sdt>"), in order;
    // filled with m_paragraphEnds, so declared before it.
    std::vector<std::pair<std::size_t, std::size_t>> m_controls;
    // (position of a paragraph's start tag, position of its own "</w:p>"), in order.
    std::vector<std::pair<std::size_t, std::size_t>> m_paragraphEnds;
};

// The body content of the rebuilt document: the copies that the markers give,
// each kept when it may stand (BodyChecker). A paragraph copied to its own end that
// may not stand gives way to the paragraphs and tables inside it, chosen again;
// a content control that may not stand gives way to the copies inside it, chosen
// again; any other copy that may not stand keeps what Prune keeps of it. In a document cut
// by damage (CutElement.h), the paragraph or table that the damage runs through
// keeps its whole runs, or rows and cells, before the damage instead; so does one
// that damage cut off from its end when the document's end survived (it has no
// copy of its own). In document order.
std::vector<std::string> BodyPieces(std::string_view head, std::string_view doc,
                                    const std::vector<DocMarker>& markers);

} // namespace docxml

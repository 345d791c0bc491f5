#pragma once
// What the rebuilt document's body is made of (internal to document/): the
// top-level paragraphs and tables of the salvaged document, chosen from the marker
// list, and the check that keeps out the copies that would break the document.

#include "document/DocMarker.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace docxml {

// One element copied into the rebuilt body: the bytes [from, to) of the salvaged
// document followed by a fresh end tag.
struct Copy {
    std::size_t from = 0;
    std::size_t to = 0;
    std::string_view endTag;
};

// The copies of the top-level paragraphs and tables that the markers give, in
// document order:
// - A paragraph runs from its start tag to its own "</w:p>", counting the paragraphs
//   nested in it, so a paragraph that holds a text box arrives whole, and the markers
//   inside it are passed over. A self-closing paragraph directly followed by a
//   "ParaEnd" is copied through that end, and a paragraph whose end is not in the
//   bytes leaves the paragraphs inside it to stand on their own; these copies are
//   taken only when their tags nest.
// - A table runs from its "<w:tbl>" to its own "</w:tbl>", counting the tables nested
//   in it; the markers inside are passed over. A table whose end is not in the
//   bytes (a cut document) is left out with everything after it.
std::vector<Copy> SelectCopies(std::string_view doc, const std::vector<DocMarker>& markers);

// The pieces that may stand in a document that begins with `head` + "<w:body>" and
// ends with "</w:body></w:document>": those that are well-formed there (the check of
// XmlCheck.h), in their order. When all of them together are, all are kept.
std::vector<std::string> KeepWellFormed(std::string_view head, std::vector<std::string> pieces);

} // namespace docxml

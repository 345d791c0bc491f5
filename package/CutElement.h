#pragma once
// What a damaged document keeps of the top-level paragraph or table that the damage
// runs through (internal to package/). A document whose bytes stop being
// well-formed at some point and never reach the end of their body was cut there:
// the element open at that point keeps only what was whole before it, closed after
// it. What follows the damage is the inflater's output after a data error: the
// copies made of it stand only where they are well-formed, like any other.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace docxml {

// Where the salvaged document was cut: the first byte that its well-formedness
// check did not get past (`damage`), and the start of the outermost paragraph or
// table open there (`element`, equal to `damage` when none is open there).
struct DocumentCut {
    std::size_t damage = 0;
    std::size_t element = 0;
    std::string_view name; // "w:p", "w:tbl", or empty
};

// The cut of a document whose bytes are not well-formed XML from `damage` on
// (namespaces aside: the rebuilt head declares what the copies use) and hold
// no "</w:body>" after it; nothing for a document that is well-formed or reaches
// the end of its body (damage inside it that the rest survived).
std::optional<DocumentCut> FindDocumentCut(std::string_view doc);

// The whole parts before the damage of the element open at the cut, closed after
// them:
// - a table keeps its properties, grid and complete rows, and the row that the
//   damage runs through keeps its complete cells (a cell without its end is left
//   out; a row without a complete cell goes); nothing when no row is left;
// - a paragraph keeps its properties and complete runs (and other complete
//   children: hyperlinks, fields, content controls), and the run that the damage
//   runs through keeps its properties and the whole text elements (with tabs and
//   breaks) that lead it; nothing when it keeps no more than its properties.
// `keptEnd` receives the end of the last byte kept from the element's content (the
// end of its start tag when nothing was kept). Nothing without an element at the
// cut.
std::optional<std::string> CutElementPart(std::string_view doc, const DocumentCut& cut,
                                          std::size_t& keptEnd);

} // namespace docxml

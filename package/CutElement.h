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
#include <utility>
#include <vector>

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
// (namespaces aside: the rebuilt head declares what the copies use). Without
// `anywhere`, only of a document that holds no "</w:body>" after the damage (cut
// there); with it, also of one whose end survived the damage. Nothing for a
// well-formed document.
std::optional<DocumentCut> FindDocumentCut(std::string_view doc, bool anywhere = false);

// The whole paragraphs, tables and content controls that stand last in the body,
// after `after` (the damage) and before the final section properties, as
// (first byte, one past the last) in document order: the document's end read back
// from its "</w:body>" as far as its elements nest. Nothing for a document without
// that end.
std::vector<std::pair<std::size_t, std::size_t>> TrailingElements(std::string_view doc,
                                                                  std::size_t after);

// The whole parts before the damage of the element open at the cut, closed after
// them:
// - a table keeps its properties, grid and complete rows, and the row that the
//   damage runs through keeps its complete cells and what the cell that the damage
//   runs through keeps: its properties, complete paragraphs and tables, and what a
//   cut paragraph or table in it keeps (the same rules, nested), ending with a
//   paragraph; a cut cell that would show nothing (no text, symbol or picture) is
//   left out; a row without a cell goes; nothing when no row is left;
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

#pragma once
// Taking out of copied document bytes the references to relationships that the
// rebuilt package does not define (internal to package/): a document that names
// an undefined relationship id does not open.

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace docxml {

// The prefixes that the root start tag of a part (or of the rebuilt document's
// head) binds to the relationships namespaces (transitional and strict) and to the
// VML Office namespace (its "relid").
struct ReferencePrefixes {
    std::set<std::string, std::less<>> relationships;
    std::set<std::string, std::less<>> office;
};
ReferencePrefixes FindReferencePrefixes(std::string_view part);

// What the rebuilt document's relationships define: their ids, and their types by
// the last level of the type's name ("footnotes", "comments"...).
struct DefinedRelationships {
    std::set<std::string> ids;
    std::set<std::string> types;
    bool numbered = true; // whether references by number are checked against `types`
};

// The well-formed bytes `copy` with every reference to an id outside `defined`
// taken out: a hyperlink (w:hyperlink, or a:hlinkClick and its kin) loses the
// reference and keeps its content; a reference inside a drawing, picture or
// embedded object (w:drawing, w:pict, w:object) takes that whole element with it;
// any other element that makes one (a header or footer reference, say) is removed.
// An empty reference names nothing and stays. Footnote, endnote and comment
// references (by number) are removed as well when no relationship of the notes'
// or comments' type is defined, and so is a data binding (w:dataBinding) whose path
// cannot be evaluated. The result is well-formed.
std::string RemoveUndefinedReferences(std::string_view copy, const DefinedRelationships& defined,
                                      const ReferencePrefixes& prefixes);

// Whether the bytes may hold anything that RemoveUndefinedReferences takes out: a
// quick look for the names it acts on. Bytes without them come back unchanged.
bool MayHoldReferences(std::string_view bytes, const DefinedRelationships& defined,
                       const ReferencePrefixes& prefixes);

// Whether the bytes may hold field characters or field codes (BalanceFields passes
// over pieces without them).
bool MayHoldFields(std::string_view bytes);

// Takes the field characters (w:fldChar) of the complex fields that the pieces of a
// body, in their order, leave open or close without opening out of the pieces: a
// word processor takes everything after a field that never ends for that field's
// code, so a lost end would hide the rest of the document. The code of such a field
// (its w:instrText before the separator) and code that belongs to no field go with
// them: without the field around it a word processor shows the code as text. The
// field's result stays as plain text. The pieces must be well-formed; they stay so.
void BalanceFields(std::vector<std::string>& pieces);

} // namespace docxml

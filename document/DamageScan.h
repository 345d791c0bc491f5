#pragma once
// Where a document stops being XML (internal to document/): what a damaged
// archive's decoder gives after an error is bytes that no XML document holds,
// or XML whose pieces no longer fit together.

#include <cstddef>
#include <string_view>

namespace docxml {

// The first position in [from, to) of doc where the bytes, read from `from` as
// XML content, are not XML: a control byte other than tab, line feed and
// carriage return, or a byte that does not belong to a well-formed UTF-8
// character (overlong forms, surrogates and values past U+10FFFF included) -
// the garbage that a decoder gives after an error; with `markup` also an "&"
// that does not begin an entity or character reference, or a "<" that does not
// begin a whole start or end tag (names, attributes written name="value" or
// name='value' with no "<" in the value, white space between them) or "<!" or
// "<?" (whose content is read as text) - what a flipped bit leaves among sound
// XML. `to` when there is none. A character or tag that begins before `to` may
// end after it; one that the document's end cuts is no XML.
std::size_t FirstNonXmlByte(std::string_view doc, std::size_t from, std::size_t to,
                            bool markup = true);

// The length of the entity or character reference at text[i] (an "&"):
// "&name;", "&#digits;" or "&#xhex;" with at most 32 characters between "&" and
// ";"; 0 when there is none.
std::size_t ReferenceLength(std::string_view text, std::size_t i);

} // namespace docxml

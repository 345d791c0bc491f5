#pragma once
// Where a document stops being XML (internal to document/): what a damaged
// archive's decoder gives after an error is bytes that no XML document holds.

#include <cstddef>
#include <string_view>

namespace docxml {

// The first position in [from, to) of doc that holds a control byte other than
// tab, line feed and carriage return, or a byte that does not belong to a
// well-formed UTF-8 character (overlong forms, surrogates and values past
// U+10FFFF included); `to` when there is none. A character that begins before
// `to` may end after it.
std::size_t FirstNonXmlByte(std::string_view doc, std::size_t from, std::size_t to);

} // namespace docxml

#pragma once
// Whether bytes hold a short needle, looked for fast (internal to package/): the
// rebuild asks this of a whole document for each name it acts on, and a library
// search that starts from the needle's first byte is slow where that byte is
// common ("w", "r" and ":" are everywhere in WordprocessingML).

#include <string_view>

namespace docxml {

// True when `needle` (not empty) occurs in `bytes`.
bool HoldsBytes(std::string_view bytes, std::string_view needle);

} // namespace docxml

#pragma once
// Reading formatting values out of run-properties blocks and paragraphs
// (internal to document/).

#include "document/RunProps.h"

#include <cstddef>
#include <string_view>

namespace docxml {

// Formatting values are cut to this many bytes. Font names have at most 31
// characters, colours and highlight names a dozen bytes; a longer value can only
// come from a damaged or hostile document, and since it is repeated in every
// following item of the page it is kept short.
inline constexpr std::size_t kMaxValueBytes = 128;

// The value of the pattern found at pos in text: the text between the first double
// quote after the pattern's first character and the next one (empty without that
// second quote); when no double quote follows the pattern, the text up to its first
// double quote (empty when it has none). Cut to kMaxValueBytes.
std::string_view ValueAfter(std::string_view text, std::size_t pos);

// A size value read as a 32-bit decimal (leading white space, an optional sign,
// digits up to the first other byte, 0 without digits, saturated on overflow),
// then halved toward zero: "24" gives 12, "23" gives 11.
int HalfPoints(std::string_view value);

// Sets the run-properties fields of props (all but the numbering and the
// alignment) to what the inside of one run-properties block states: a pattern
// that is absent gives "Default" (font, language), "NULL" (other texts), false or
// size 0. An empty block gives the formatting of a run that states nothing.
void ApplyRunPropsBlock(RunProps& props, std::string_view block);

} // namespace docxml

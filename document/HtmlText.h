#pragma once
// What of the document goes into the page as text and style values (internal
// to document/). Nothing of the document becomes markup: a text element's
// characters are written as the XML means them, and a style value only when it
// is of a form that cannot leave its declaration.

#include <cstddef>
#include <string>
#include <string_view>

namespace docxml {

// Appends the raw XML content of a text element as page text: comments and
// processing instructions give nothing, a CDATA section gives its characters
// escaped, entity and character references stay as they are, and every other
// "<", ">" and "&" (damaged bytes, a comment without its end) is escaped.
void AppendHtmlText(std::string& out, std::string_view xml);
// The number of bytes AppendHtmlText appends for xml.
std::size_t HtmlTextSize(std::string_view xml);
// True when the page text of xml holds a character other than white space.
bool ShowsText(std::string_view xml);
// Where the comment, processing instruction or CDATA section at xml[i] (a "<")
// ends; 0 when none begins there or it does not end within xml.
std::size_t MarkupEnd(std::string_view xml, std::size_t i);

// A font name that may be written into the page: letters, digits, blanks,
// hyphens and commas only (bytes of characters past ASCII count as letters),
// not empty.
bool IsSafeFontName(std::string_view font);
// A highlight that may be written into the page: one of the named highlight
// colours of WordprocessingML (any letter case) or six hexadecimal digits.
bool IsSafeHighlight(std::string_view highlight);

} // namespace docxml

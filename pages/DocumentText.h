#pragma once
// Whether a WordprocessingML main document holds any text: a text element
// (w:t) with content. Read by its byte patterns, since a document rebuilt from
// a damaged one need not be well-formed. Qt-free.

#include <string>
#include <string_view>

// True when `xml` holds a w:t element whose content is not empty.
bool HoldsText(std::string_view xml);

// The same for the document at `path`; true when it cannot be read (nothing
// is claimed of a document that was not looked at).
bool DocumentHoldsText(const std::string& path);

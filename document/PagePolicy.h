#pragma once
// The content security policy of every page that the program writes for its
// browser: the HTML rendition, the waiting page and the page that says why
// nothing was recovered. The page runs nothing and loads nothing; only the
// style written inside it applies.

#include <string_view>

inline constexpr std::string_view kPagePolicy = "default-src 'none'; style-src 'unsafe-inline'";

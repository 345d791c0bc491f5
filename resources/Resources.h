#pragma once
// Raw-data resources compiled into the program. Qt-free, so that engine tests
// and the work-folder helpers reach the same bytes as the wizard.

#include <string_view>

// Resource ids, kept as named constants.
inline constexpr int IDR_SKELETON_PACKAGE = 182;
inline constexpr int IDR_WAIT_PAGE = 177;

// The bytes of a raw-data resource; empty for an unknown id.
std::string_view GetRawResource(int id);

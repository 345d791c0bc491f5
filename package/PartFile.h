#pragma once
// Reading and writing a package part whole (internal to package/).

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace docxml {

// Largest part that ReadPart takes in (the XML checks work on int lengths).
inline constexpr std::size_t kMaxPartBytes = 0x7FFFFFFF;

// Reads the regular file at path into bytes (a link is not followed). False when it
// cannot be opened or read whole, is larger than kMaxPartBytes or no memory is left.
bool ReadPart(const std::filesystem::path& path, std::string& bytes);

// Replaces the file at path with bytes. False when it cannot be written whole.
bool WritePart(const std::filesystem::path& path, std::string_view bytes);

} // namespace docxml

#pragma once
// Test helpers: a private temporary folder removed again at the end of a test,
// small file helpers, and the corpus folder of real packages.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace testutil {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    // The folder as a string ending with "/", the form callers hand to the engine.
    std::string folder() const { return m_path.string() + "/"; }

private:
    std::filesystem::path m_path;
};

void writeFile(const std::filesystem::path& path, std::string_view bytes);
std::string readFile(const std::filesystem::path& path);

// The folder of real .docx/.dotx files, or nothing when it is absent.
std::optional<std::filesystem::path> corpusDir();

} // namespace testutil

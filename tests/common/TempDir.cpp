/*
 * Makes a fresh private folder per test under TMPDIR, or /tmp when TMPDIR is unset or empty, and
 * deletes it with everything inside when the object goes away. Also provides whole-file binary
 * write and read helpers, and finds the corpus folder from the environment.
 */
#include "tests/common/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace testutil {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    // mkdtemp replaces the trailing XXXXXX in the buffer itself, so afterwards pattern holds the
    // path of the folder it made.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/qdrtest-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Owner rights are added first so that a folder a test left read-only can still be emptied.
    // The error_code overloads keep the destructor from throwing.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
}

void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    // trunc replaces any earlier content, and binary keeps the bytes exactly as given.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<std::filesystem::path> corpusDir() {
    const char* env = std::getenv("QDR_CORPUS_DIR");
    // The result is empty when the variable is unset, when it is empty, or when it names no
    // folder.
    if (!env || !*env)
        return std::nullopt;
    std::error_code ec;
    if (!std::filesystem::is_directory(env, ec))
        return std::nullopt;
    return std::filesystem::path(env);
}

} // namespace testutil

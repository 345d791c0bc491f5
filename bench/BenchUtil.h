#pragma once
// Helpers of the benchmark programs: a private folder for their files, files
// written in one go, the made-up vocabulary of their document-like text, and
// the resident-memory figures of /proc/self/status with a reset of the peak.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <random>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace benchutil {

// A private folder under $TMPDIR (else /tmp) whose name starts with `prefix`,
// removed with everything in it when the object goes. Aborts the program
// when no folder can be made.
class PrivateFolder {
public:
    explicit PrivateFolder(const char* prefix) {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            std::abort();
        m_path = pattern;
    }
    ~PrivateFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Writes `bytes` to a new file at `path`, making its folders first.
inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// 3000 made-up words of 2 to 10 letters, the same in every run: text of
// them compresses about as well as real document parts.
inline const std::vector<std::string>& madeUpWords() {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> list;
        std::mt19937 wordRng(1);
        for (int i = 0; i < 3000; ++i) {
            std::string word;
            for (unsigned n = 2 + wordRng() % 9; n > 0; --n)
                word.push_back(static_cast<char>('a' + wordRng() % 26));
            list.push_back(word);
        }
        return list;
    }();
    return words;
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when missing.
inline long statusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0)
            return std::atol(line.c_str() + prefix.size());
    return -1;
}

// Hands free heap memory back to the system, so that whatever the measured
// call allocates must be touched anew, then resets the peak resident size to
// the current one (Linux 4.0 and later).
inline void resetPeak() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace benchutil

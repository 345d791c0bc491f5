#pragma once
// The entries of a sound package as an ordinary unzip reads them (through the
// central directory), with where each entry's data lies in the archive, and the
// check that a salvage of a cut copy kept what was still there.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace ziptest {

struct SoundEntry {
    std::string name;
    std::string content;
    std::uint64_t dataStart = 0; // where the entry's data begins in the archive
    std::uint64_t dataSize = 0;  // its compressed size
    bool stored = false;
};

// The entries of a sound archive in central-directory order; folder entries
// and entries that cannot be read whole are left out.
std::vector<SoundEntry> unzipAll(const std::filesystem::path& archive);

// Checks the files a salvage made of `archive` cut to its first `cut` bytes:
// an entry whose data lies wholly before the cut is byte-identical; one whose
// data the cut runs through comes out as a prefix of its content, at least as
// long as the bytes that are there (stored) or as what a raw inflate of them
// yields up to its first error (deflated). Reports failures through GoogleTest.
void expectKeptUpToCut(const std::map<std::string, std::string>& files, const std::string& archive,
                       std::uint64_t cut, const std::vector<SoundEntry>& entries);

} // namespace ziptest

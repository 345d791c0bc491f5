// Zip::Extract on arbitrary bytes, each run into a fresh folder under $TMPDIR
// that is removed again. Fails on a crash, a hang, a wrong frame of progress
// messages, more output than deflate can make of the archive, or any file or
// folder that lands anywhere but below the output folder (which sits a few levels down, so that an
// entry climbing out of it shows up in the run's folder), or an entry outcome without its file. An
// input that starts with "B" is stretched past 1 MB by zero bytes inserted in its middle, so that
// the scan of full blocks and its block edges are reached. With QDR_FUZZ_WRITE_SEEDS set, writes a
// small seed corpus made here into that folder and exits.

#include "app/App.h"
#include "salvage/Zip.h"
#include "tests/salvage/HostileZips.h"
#include "tests/salvage/ZipBuilder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ziptest::Entry;
using ziptest::Storage;

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> seeds() {
    const std::string text = "<w:document><w:body><w:p><w:r><w:t>Hello, salvage</w:t></w:r></w:p>"
                             "<w:p><w:r><w:t>Hello again</w:t></w:r></w:p></w:body></w:document>";
    std::vector<std::string> result;
    result.push_back(
        ziptest::buildPackage({{"[Content_Types].xml", text},
                               {"word/", "", Storage::Stored},
                               {"word/document.xml", text + text + text},
                               {"word/media/image1.png", "\x89PNG\r\n\x1a\n....", Storage::Stored}})
            .bytes);
    Entry described{"word/styles.xml", text + text, Storage::Deflated, true};
    Entry zip64{"docProps/app.xml", text, Storage::Deflated, false, true};
    result.push_back(
        ziptest::buildPackage({described, zip64, {"a.txt", "stored", Storage::Stored}}).bytes);
    result.push_back(ziptest::buildPackage({{"../up.xml", "x", Storage::Stored},
                                            {"/abs/x.xml", "y", Storage::Stored},
                                            {"C:\\drive\\z.xml", "z", Storage::Stored},
                                            {"a\\..\\..\\b.xml", text}})
                         .bytes);
    std::string damaged = ziptest::buildPackage({{"word/document.xml", text + text}}).bytes;
    damaged[60] ^= 0x5A;
    result.push_back(damaged);
    // A document whose deflate data starts with a back-reference to before its
    // first byte (258 bytes at distance 32,768), then goes on soundly.
    const std::string before =
        std::string("\x1A\xBD\xFF\x1F\x00\x00\x00\xFF\xFF", 9) + ziptest::deflateRaw(text + text);
    ziptest::LocalHeader farBack;
    farBack.name = "word/document.xml";
    farBack.crc = 1;
    farBack.compressedSize = static_cast<std::uint32_t>(before.size());
    farBack.uncompressedSize = static_cast<std::uint32_t>(258 + 2 * text.size());
    result.push_back(ziptest::localHeader(farBack) + before + "PK\x01\x02");
    result.push_back("junk PK\x03\x04 then PK\x01\x02 end");
    // Overlapping headers that all end in one highly compressed stream.
    std::string overlap = ziptest::deflateRaw(std::string(1u << 20, 'a'), 9);
    for (int i = 0; i < 20; ++i) {
        ziptest::LocalHeader h;
        h.name = "o" + std::to_string(i);
        h.crc = 1;
        h.compressedSize = static_cast<std::uint32_t>(overlap.size());
        h.uncompressedSize = 1u << 24;
        overlap = ziptest::localHeader(h) + overlap;
    }
    result.push_back(overlap);
    // A package written as a stream (sizes after the data), cut in its last entry.
    const std::string streamed =
        ziptest::buildPackage({{"[Content_Types].xml", text, Storage::Deflated, true},
                               {"word/media/a.png", "\x89PNG\r\n\x1a\n....", Storage::Stored, true},
                               {"word/document.xml", text + text + text, Storage::Deflated, true}})
            .bytes;
    result.push_back(streamed.substr(0, streamed.size() * 4 / 5));
    // A streamed entry whose data is a megabyte of bytes that never decode.
    ziptest::LocalHeader undecodable;
    undecodable.flags = 8;
    undecodable.name = "word/document.xml";
    result.push_back("B\x00\x00" + ziptest::localHeader(undecodable) + std::string(64, '\0'));
    // Hostile shapes: false descriptors before the one that proves a stored
    // streamed entry, descriptors far behind many entries, stored entries that
    // each claim the rest of the archive.
    result.push_back(ziptest::manyDescriptors(64, true));
    result.push_back(ziptest::descriptorsFarFromEntries(32));
    result.push_back(ziptest::overlappingStored(32));
    // Stretched: the package's second half lands near the first block's end.
    result.push_back("B\x10\x00" + result[0]);
    result.push_back("B\xF0\x0F" + result[1]);
    return result;
}

// The archive for one input: the bytes as they are, or for "B" + two bytes n +
// rest, the rest with 1 MB - 2,048 + n mod 4,096 zero bytes inserted halfway.
std::string archiveBytes(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (size < 3 || data[0] != 'B')
        return bytes;
    const std::size_t gap = (1u << 20) - 2048 + ((data[1] | (data[2] << 8)) % 4096);
    const std::string rest = bytes.substr(3);
    const std::size_t half = rest.size() / 2;
    return rest.substr(0, half) + std::string(gap, '\0') + rest.substr(half);
}

// Every path below `top` must be on the way to, or below, `out`; and all files
// together hold no more than deflate's limit (1,032 bytes out per byte in) for
// the whole archive, since no byte of it is inflated for two entries.
void checkConfined(const fs::path& top, const fs::path& archive, const fs::path& out,
                   std::uint64_t archiveSize) {
    std::uint64_t written = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(top, fs::directory_options::none, ec), end;
         !ec && it != end; it.increment(ec)) {
        const fs::path path = it->path();
        const auto rel = path.lexically_relative(out);
        const bool below = !rel.empty() && *rel.begin() != "..";
        const bool onTheWay = out.string().rfind(path.string() + "/", 0) == 0;
        if (!(below || onTheWay || path == archive)) {
            std::fprintf(stderr, "file outside the output folder: %s\n", path.c_str());
            std::abort();
        }
        if (it->is_symlink(ec)) {
            std::fprintf(stderr, "symbolic link written: %s\n", path.c_str());
            std::abort();
        }
        if (path != archive && it->is_regular_file(ec))
            written += it->file_size(ec);
    }
    if (written > archiveSize * 1032) {
        std::fprintf(stderr, "%llu bytes written from %llu\n",
                     static_cast<unsigned long long>(written),
                     static_cast<unsigned long long>(archiveSize));
        std::abort();
    }
}

class FrameCheck : public platform::ProgressTarget {
public:
    void sendMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override {
        if (count++ == 0 && (message != WM_PROGRESS_SETRANGE || wParam != 0 || lParam != 1000))
            std::abort();
        last = message == WM_PROGRESS_SETPOS ? wParam : 0;
    }
    std::size_t count = 0;
    std::uintptr_t last = 0;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("QDR_FUZZ_WRITE_SEEDS")) {
        int n = 0;
        for (const auto& seed : seeds())
            writeFile(fs::path(folder) / ("salvage-seed-" + std::to_string(n++)), seed);
        std::exit(0);
    }
    GetApp().m_bProcessRunning = 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/fuzz-salvage-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        std::abort();
    const fs::path top(pattern);
    const fs::path archive = top / "archive.dotx";
    const fs::path out = top / "a" / "b" / "c" / "out";
    fs::create_directories(out);
    const std::string bytes = archiveBytes(data, size);
    writeFile(archive, bytes);

    FrameCheck frame;
    Zip zip;
    zip.m_hProgressWnd = &frame;
    if (!zip.Extract(archive, out.string() + "/") || frame.last != 1000)
        std::abort();
    checkConfined(top, archive, out, bytes.size());
    // Every outcome names a file that the call wrote below the output folder.
    for (const Zip::EntryOutcome& outcome : zip.outcomes()) {
        std::error_code status;
        if (!fs::is_regular_file(fs::symlink_status(out / outcome.path, status)))
            std::abort();
    }

    std::error_code ec;
    fs::remove_all(top, ec);
    return 0;
}

// DocXml::ZipFolder on a 64 MB folder of text-like parts and image files, against
// Info-ZIP's "zip -r -8" of the same folder, timed in the same run (wall-clock time,
// since zip runs as a child process). Both read the folder from the page cache and
// write their archive into the same folder beside it. On a shared machine compare
// them with --benchmark_repetitions=6 --benchmark_enable_random_interleaving=true.

#include "bench/BenchUtil.h"
#include "document/DocXml.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kTextBytes = 32u << 20;
constexpr std::size_t kImageBytes = 32u << 20;

using benchutil::writeFile;

// A private folder for the bench's files, removed when the program ends.
const fs::path& workFolder() {
    static const benchutil::PrivateFolder folder("zip-bench");
    return folder.path();
}

// WordprocessingML runs of words from a made-up vocabulary: compresses about as well
// as real document parts.
std::string documentText(std::size_t size, std::mt19937& rng) {
    const std::vector<std::string>& words = benchutil::madeUpWords();
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<w:body>";
    while (text.size() < size) {
        text += "<w:p w:rsidR=\"00" + std::to_string(rng() % 900000 + 100000) +
                "\"><w:r><w:rPr><w:sz w:val=\"" + std::to_string(16 + rng() % 20) +
                "\"/></w:rPr><w:t>";
        for (unsigned n = 3 + rng() % 20; n > 0; --n)
            text += words[rng() % words.size()] + ' ';
        text += "</w:t></w:r></w:p>";
    }
    text.resize(size);
    return text;
}

// Random bytes: as incompressible as the data of a JPEG or PNG file.
std::string imageBytes(std::size_t size, std::mt19937& rng) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i + 4 <= size; i += 4) {
        const std::uint32_t v = rng();
        std::memcpy(&bytes[i], &v, 4);
    }
    return bytes;
}

// The package folder: text parts of 64 KB to 2 MB in a few subfolders and images of
// 256 KB to 2 MB in word/media, 64 MB in all.
const fs::path& packageFolder() {
    static const fs::path folder = [] {
        const fs::path root = workFolder() / "package";
        std::mt19937 rng(42);
        std::size_t written = 0;
        for (int i = 0; written < kTextBytes; ++i) {
            const std::size_t size =
                std::min<std::size_t>(kTextBytes - written, std::size_t{64} << 10 << (rng() % 6));
            const char* sub = i % 3 == 0 ? "word" : i % 3 == 1 ? "word/glossary" : "customXml";
            writeFile(root / sub / ("part" + std::to_string(i) + ".xml"), documentText(size, rng));
            written += size;
        }
        written = 0;
        for (int i = 0; written < kImageBytes; ++i) {
            const std::size_t size =
                std::min<std::size_t>(kImageBytes - written, std::size_t{256} << 10 << (rng() % 4));
            const char* ext = i % 2 ? ".png" : ".jpeg";
            writeFile(root / "word/media" / ("image" + std::to_string(i) + ext),
                      imageBytes(size, rng));
            written += size;
        }
        return root;
    }();
    return folder;
}

void BM_ZipFolder(benchmark::State& state) {
    const fs::path& folder = packageFolder();
    const fs::path archive = workFolder() / "zipfolder.dotx";
    for (auto _ : state)
        benchmark::DoNotOptimize(DocXml::ZipFolder(archive, folder));
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * (kTextBytes + kImageBytes)));
    state.counters["ratio"] =
        static_cast<double>(fs::file_size(archive)) / static_cast<double>(kTextBytes + kImageBytes);
}

void BM_InfoZip(benchmark::State& state) {
    if (std::system("command -v zip >/dev/null 2>&1") != 0) {
        state.SkipWithError("Info-ZIP zip is not installed");
        return;
    }
    const fs::path& folder = packageFolder();
    const fs::path archive = workFolder() / "infozip.zip";
    const std::string command =
        "cd '" + folder.string() + "' && zip -r -8 -q '" + archive.string() + "' .";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(archive); // zip -r would update an existing archive
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("zip failed");
            return;
        }
    }
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * (kTextBytes + kImageBytes)));
    state.counters["ratio"] =
        static_cast<double>(fs::file_size(archive)) / static_cast<double>(kTextBytes + kImageBytes);
}

} // namespace

BENCHMARK(BM_ZipFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_InfoZip)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

BENCHMARK_MAIN();

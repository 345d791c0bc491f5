// Zip::Extract on a 64 MB package (text-like deflated parts and stored images)
// against a baseline that inflates the same entries with zlib, knowing where
// they are, and writes them to files in the same kind of folder; and the scan
// alone over 64 MB without any signature; and archives under 5 MB shaped to
// make the salvage work hard (many descriptors, many headers, many entries
// that overlap), whose time must stay linear in their size. The salvage's
// extra memory (peak resident size over the size before the call) is reported
// as a counter.

#include "app/App.h"
#include "bench/BenchUtil.h"
#include "salvage/Zip.h"
#include "tests/salvage/HostileZips.h"
#include "tests/salvage/ZipBuilder.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kPackageSize = 64u << 20;

using benchutil::resetPeak;
using benchutil::statusKb;
using benchutil::writeFile;

// A private folder for the benchmark's packages and output, removed at exit.
const std::filesystem::path& workFolder() {
    static const benchutil::PrivateFolder folder("salvage-bench");
    return folder.path();
}

// Words of a made-up vocabulary in WordprocessingML runs: compresses about as
// well as real document parts.
std::string documentText(std::size_t size, std::mt19937& rng) {
    const std::vector<std::string>& words = benchutil::madeUpWords();
    std::string text;
    text.reserve(size + 200);
    while (text.size() < size) {
        text += "<w:p><w:pPr><w:jc w:val=\"both\"/></w:pPr><w:r><w:rPr><w:sz w:val=\"";
        text += std::to_string(16 + rng() % 20) + "\"/></w:rPr><w:t>";
        for (unsigned n = 5 + rng() % 30; n > 0; --n)
            text += words[rng() % words.size()] + ' ';
        text += "</w:t></w:r></w:p>";
    }
    text.resize(size);
    return text;
}

struct EntryInfo {
    std::string name;
    std::uint64_t dataStart;
    std::uint32_t compressedSize;
    std::uint32_t uncompressedSize;
    bool deflated;
};

struct BenchPackage {
    std::filesystem::path path;
    std::vector<EntryInfo> entries;
    std::uint64_t size = 0;
};

const BenchPackage& package() {
    static const BenchPackage built = [] {
        std::mt19937 rng(42);
        std::vector<ziptest::Entry> entries;
        std::size_t estimate = 0;
        for (int i = 0; estimate < kPackageSize; ++i) {
            if (i % 3 == 2) {
                std::string image(2u << 20, '\0');
                for (auto& b : image)
                    b = static_cast<char>(rng());
                entries.push_back({"word/media/image" + std::to_string(i) + ".png",
                                   std::move(image), ziptest::Storage::Stored});
                estimate += 2u << 20;
            } else {
                entries.push_back(
                    {"word/part" + std::to_string(i) + ".xml", documentText(3u << 20, rng)});
                estimate += ziptest::deflateRaw(entries.back().content).size();
            }
        }
        const ziptest::Package zip = ziptest::buildPackage(entries);
        BenchPackage result;
        result.path = workFolder() / "package.dotx";
        result.size = zip.bytes.size();
        writeFile(result.path, zip.bytes);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const std::uint64_t at = zip.headerOffsets[i];
            auto u16 = [&](std::uint64_t o) {
                return static_cast<unsigned>(static_cast<unsigned char>(zip.bytes[o]) |
                                             (static_cast<unsigned char>(zip.bytes[o + 1]) << 8));
            };
            auto u32 = [&](std::uint64_t o) { return u16(o) | (u16(o + 2) << 16); };
            result.entries.push_back({entries[i].name, at + 30 + u16(at + 26) + u16(at + 28),
                                      u32(at + 18), u32(at + 22),
                                      entries[i].storage == ziptest::Storage::Deflated});
        }
        return result;
    }();
    return built;
}

// A fresh, empty output folder for each run, as the wizard gives the salvage.
std::string freshOutput(const char* name) {
    const auto folder = workFolder() / name;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder);
    return folder.string() + "/";
}

void runSalvage(benchmark::State& state, const std::filesystem::path& archive, std::uint64_t size) {
    GetApp().m_bProcessRunning = 1;
    long growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string out = freshOutput("salvage-out");
        resetPeak();
        const long before = statusKb("VmRSS");
        state.ResumeTiming();
        Zip zip;
        if (!zip.Extract(archive, out))
            state.SkipWithError("Extract failed");
        state.PauseTiming();
        growth = std::max(growth, statusKb("VmHWM") - before);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    state.counters["peak_growth_kB"] = static_cast<double>(growth);
}

void BM_SalvageExtract(benchmark::State& state) {
    runSalvage(state, package().path, package().size);
}

// The same entries inflated with zlib through 64 KB buffers and written to
// files, with their places known in advance: no scan, no damage handling.
void BM_BaselineInflate(benchmark::State& state) {
    const BenchPackage& pkg = package();
    std::vector<unsigned char> input(65536), output(65536);
    long growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string out = freshOutput("baseline-out");
        resetPeak();
        const long before = statusKb("VmRSS");
        state.ResumeTiming();
        std::unique_ptr<FILE, int (*)(FILE*)> archive(std::fopen(pkg.path.c_str(), "rb"),
                                                      std::fclose);
        for (const EntryInfo& e : pkg.entries) {
            const auto target = std::filesystem::path(out) / e.name;
            std::filesystem::create_directories(target.parent_path());
            std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(target.c_str(), "wb"),
                                                       std::fclose);
            std::fseek(archive.get(), static_cast<long>(e.dataStart), SEEK_SET);
            std::uint64_t left = e.compressedSize;
            z_stream zs{};
            if (e.deflated)
                inflateInit2(&zs, -15);
            while (left > 0) {
                const std::size_t n = std::fread(
                    input.data(), 1, std::min<std::uint64_t>(left, input.size()), archive.get());
                if (n == 0)
                    break;
                left -= n;
                if (!e.deflated) {
                    std::fwrite(input.data(), 1, n, file.get());
                    continue;
                }
                zs.next_in = input.data();
                zs.avail_in = static_cast<uInt>(n);
                do {
                    zs.next_out = output.data();
                    zs.avail_out = static_cast<uInt>(output.size());
                    inflate(&zs, Z_NO_FLUSH);
                    std::fwrite(output.data(), 1, output.size() - zs.avail_out, file.get());
                } while (zs.avail_out == 0);
            }
            if (e.deflated)
                inflateEnd(&zs);
        }
        state.PauseTiming();
        growth = std::max(growth, statusKb("VmHWM") - before);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pkg.size));
    state.counters["peak_growth_kB"] = static_cast<double>(growth);
}

// 64 MB of random bytes with every signature broken: the scan reads and
// searches it all, records nothing and extracts nothing.
void BM_ScanWithoutSignatures(benchmark::State& state) {
    static const std::filesystem::path path = [] {
        std::mt19937_64 rng(3);
        std::string bytes(kPackageSize, '\0');
        for (std::size_t i = 0; i < bytes.size(); i += 8) {
            const std::uint64_t v = rng();
            std::memcpy(&bytes[i], &v, 8);
        }
        for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
            if (bytes[i] == 'P' && bytes[i + 1] == 'K')
                bytes[i + 1] = 'k';
        const auto file = workFolder() / "nosignature.bin";
        writeFile(file, bytes);
        return file;
    }();
    runSalvage(state, path, kPackageSize);
}

// One hostile shape, its argument the number of descriptors or headers.
template <std::string (*Make)(std::size_t)>
void hostile(benchmark::State& state, const char* name) {
    const std::string bytes = Make(static_cast<std::size_t>(state.range(0)));
    const auto file = workFolder() / (std::string(name) + std::to_string(state.range(0)) + ".zip");
    writeFile(file, bytes);
    runSalvage(state, file, bytes.size());
    state.counters["archive_kB"] = static_cast<double>(bytes.size() / 1024);
}

std::string falseDescriptors(std::size_t count) {
    return ziptest::manyDescriptors(count, false);
}
std::string provingLastDescriptor(std::size_t count) {
    return ziptest::manyDescriptors(count, true);
}

// A stored streamed entry followed by descriptors that all claim its data;
// only the last one (or none) proves it.
void BM_ManyDescriptors(benchmark::State& state) {
    hostile<falseDescriptors>(state, "descriptors");
}
void BM_ManyDescriptorsLastProves(benchmark::State& state) {
    hostile<provingLastDescriptor>(state, "proving");
}
// Many stored streamed entries whose descriptors all lie at the archive's end.
void BM_DescriptorsFarFromEntries(benchmark::State& state) {
    hostile<ziptest::descriptorsFarFromEntries>(state, "far");
}
// Many stored entries, each claiming the rest of the archive.
void BM_OverlappingStored(benchmark::State& state) {
    hostile<ziptest::overlappingStored>(state, "overlapping");
}
// Many deflated streamed entries whose streams never end.
void BM_ManyStreamedHeaders(benchmark::State& state) {
    hostile<ziptest::manyStreamedHeaders>(state, "streamed");
}

// One deflated entry of random bytes, whose decoder keeps failing.
void BM_UndecodableEntry(benchmark::State& state) {
    hostile<ziptest::undecodableEntry>(state, "undecodable");
}

// Two small sizes and the largest under 5 MB: time that grows faster than
// the size shows between them.
void growing(benchmark::internal::Benchmark* b, int largest) {
    b->Arg(4096)->Arg(16384)->Arg(largest)->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK(BM_ManyDescriptors)->Apply([](auto* b) { growing(b, 131072); });
BENCHMARK(BM_ManyDescriptorsLastProves)->Apply([](auto* b) { growing(b, 131072); });
BENCHMARK(BM_DescriptorsFarFromEntries)->Apply([](auto* b) { growing(b, 100000); });
BENCHMARK(BM_OverlappingStored)->Apply([](auto* b) { growing(b, 160000); });
BENCHMARK(BM_ManyStreamedHeaders)->Apply([](auto* b) { growing(b, 60000); });
BENCHMARK(BM_UndecodableEntry)->Apply([](auto* b) { growing(b, 5000000); });

BENCHMARK(BM_SalvageExtract)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BaselineInflate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanWithoutSignatures)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();

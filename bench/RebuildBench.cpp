// DocXml::RebuildPackage on a 32 MB salvaged document of paragraphs and tables: the
// well-formedness checks of every copy, the relationship and field passes and the
// writing of the rebuilt document.
//
//   Sound    goal: 150 MB/s or more
//   Damaged  the same document with bytes that are not XML in one paragraph or table
//            out of every 50, so that the copies near them are checked on their own
//            and those copies are taken apart; goal: 60 MB/s or more
//
// And hostile packages of less than 1 MB each, whose rebuild must take less than
// 5 seconds (the time grows about in proportion to the input, never with its square):
//
//   RepeatedIds        word/_rels/document.xml.rels: one id used again and again
//   MissingTargets     word/_rels/document.xml.rels: distinct targets, none there
//   NamespaceHead      the document's start tag: 12,000 namespace declarations and one
//                      that binds a prefix to the XML namespace
//   ReferencePrefixes  a header whose root binds 8,000 prefixes to the relationships
//                      namespace, each used by a hyperlink

#include "app/App.h"
#include "bench/BenchUtil.h"
#include "document/DocXml.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kDocumentBytes = 32u << 20;

constexpr std::string_view kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<w:document xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">";

const fs::path& workFolder() {
    static const benchutil::PrivateFolder folder("rebuild-bench");
    return folder.path();
}

std::string Paragraph(std::mt19937& rng, bool damaged) {
    const std::vector<std::string>& words = benchutil::madeUpWords();
    std::string text;
    for (unsigned n = 5 + rng() % 20; n > 0; --n)
        text += words[rng() % words.size()] + ' ';
    if (damaged)
        text.insert(text.size() / 2, "\x01\xFF");
    return "<w:p w:rsidR=\"00" + std::to_string(100000 + rng() % 900000) +
           "\"><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">" + text +
           "</w:t></w:r><w:r><w:t>" + words[rng() % words.size()] + "</w:t></w:r></w:p>";
}

// A salvaged package folder holding only its document.
fs::path SalvagedFolder(bool damaged) {
    const fs::path folder = workFolder() / (damaged ? "damaged" : "sound");
    std::mt19937 rng(7);
    std::string document(kHead);
    document += "<w:body>";
    for (int i = 0; document.size() < kDocumentBytes; ++i) {
        const bool bad = damaged && i % 50 == 25;
        if (i % 10 == 9) {
            document += "<w:tbl><w:tblPr/><w:tr>";
            for (int cell = 0; cell < 3; ++cell)
                document += "<w:tc>" + Paragraph(rng, bad && cell == 1) + "</w:tc>";
            document += "</w:tr></w:tbl>";
        } else {
            document += Paragraph(rng, bad);
        }
    }
    document += "</w:body></w:document>";
    benchutil::writeFile(folder / "word" / "document.xml", document);
    return folder;
}

// The skeleton's document, written anew before each rebuild.
void WriteSkeleton(const fs::path& skeleton) {
    benchutil::writeFile(skeleton / "word" / "document.xml",
                         std::string(kHead) + "<w:body><w:p w:rsidR=\"1\"/></w:body></w:document>");
}

// Opens and scans the salvaged document; false (and the bench skipped) when it
// cannot be opened.
bool OpenAndScan(DocXml& doc, const fs::path& salvaged, benchmark::State& state) {
    if (!doc.Open(salvaged / "word" / "document.xml")) {
        state.SkipWithError("cannot open the document");
        return false;
    }
    doc.ScanMarkers();
    doc.RemoveTableInnerMarkers();
    return true;
}

void Rebuild(benchmark::State& state, bool damaged) {
    GetApp().m_bProcessRunning = 1;
    const fs::path salvaged = SalvagedFolder(damaged);
    const fs::path skeleton = workFolder() / "skeleton";
    DocXml doc;
    if (!OpenAndScan(doc, salvaged, state))
        return;
    const std::vector<DocMarker> markers = doc.m_markers;
    for (auto _ : state) {
        state.PauseTiming();
        WriteSkeleton(skeleton);
        doc.m_markers = markers;
        state.ResumeTiming();
        if (!doc.RebuildPackage(salvaged, skeleton)) {
            state.SkipWithError("the rebuild failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.Bytes().size()));
    state.counters["written"] =
        static_cast<double>(fs::file_size(skeleton / "word" / "document.xml")) /
        static_cast<double>(doc.Bytes().size());
}

// A salvaged package folder of a small document and one hostile part.
fs::path HostileFolder(const std::string& name) {
    const fs::path folder = workFolder() / ("hostile-" + name);
    constexpr std::string_view kRels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    const std::string styles =
        "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
    std::string documentHead(kHead);
    std::string rels(kRels);
    if (name == "RepeatedIds") {
        while (rels.size() < (900u << 10))
            rels += "<Relationship Id=\"rId1\" Type=\"" + styles + "\" Target=\"styles.xml\"/>";
    } else if (name == "MissingTargets") {
        for (int i = 0; rels.size() < (846u << 10); ++i)
            rels += "<Relationship Id=\"rId" + std::to_string(i) + "\" Type=\"" + styles +
                    "\" Target=\"missing" + std::to_string(i) + ".xml\"/>";
    } else if (name == "NamespaceHead") {
        std::string declarations;
        for (int i = 0; i < 12000; ++i)
            declarations += " xmlns:p" + std::to_string(i) + "=\"urn:p" + std::to_string(i) + "\"";
        declarations += " xmlns:x=\"http://www.w3.org/XML/1998/namespace\"";
        documentHead.insert(documentHead.size() - 1, declarations);
    } else if (name == "ReferencePrefixes") {
        std::string root = "<w:hdr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/"
                           "2006/main\"";
        std::string body;
        for (int i = 0; i < 8000; ++i) {
            const std::string prefix = "r" + std::to_string(i);
            root += " xmlns:" + prefix +
                    "=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
            body += "<w:p><w:hyperlink " + prefix + ":id=\"rId" + std::to_string(i) +
                    "\"><w:r><w:t>x</w:t></w:r></w:hyperlink></w:p>";
        }
        benchutil::writeFile(folder / "word" / "header1.xml", root + ">" + body + "</w:hdr>");
    }
    rels += "</Relationships>";
    benchutil::writeFile(folder / "word" / "_rels" / "document.xml.rels", rels);
    benchutil::writeFile(folder / "word" / "styles.xml",
                         "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/"
                         "wordprocessingml/2006/main\"/>");
    benchutil::writeFile(folder / "word" / "document.xml",
                         documentHead +
                             "<w:body><w:p w:rsidR=\"1\"><w:r><w:t>x</w:t></w:r></w:p></w:body>"
                             "</w:document>");
    return folder;
}

void BM_RebuildHostile(benchmark::State& state, const std::string& name) {
    GetApp().m_bProcessRunning = 1;
    const fs::path skeleton = workFolder() / "skeleton";
    for (auto _ : state) {
        state.PauseTiming();
        // The rebuild moves the parts: a fresh copy of the package for each run.
        const fs::path salvaged = HostileFolder(name);
        WriteSkeleton(skeleton);
        DocXml doc;
        if (!OpenAndScan(doc, salvaged, state))
            return;
        state.ResumeTiming();
        if (!doc.RebuildPackage(salvaged, skeleton)) {
            state.SkipWithError("the rebuild failed");
            return;
        }
    }
}

void BM_RebuildSound(benchmark::State& state) {
    Rebuild(state, false);
}

void BM_RebuildDamaged(benchmark::State& state) {
    Rebuild(state, true);
}

} // namespace

BENCHMARK(BM_RebuildSound)->Name("Sound")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RebuildDamaged)->Name("Damaged")->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_CAPTURE(BM_RebuildHostile, RepeatedIds, std::string("RepeatedIds"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_RebuildHostile, MissingTargets, std::string("MissingTargets"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_RebuildHostile, NamespaceHead, std::string("NamespaceHead"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_RebuildHostile, ReferencePrefixes, std::string("ReferencePrefixes"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();

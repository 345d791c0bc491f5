// Speed and memory of the document engine on a 64 MB Word-style document.xml:
// paragraphs with runs and run properties, numbered paragraphs and tables; and
// the memory on hostile ones: 16 million one-letter text elements in one
// paragraph (192 MB), and 200 MB each of "<w:p>", of "<w:p/>" and of
// one-letter runs in one paragraph.
//
//   ScanMarkers            goal: 1 GB/s or more, with a progress target that records nothing
//   ExtractItemsWriteHtml  goal: 300 MB/s or more
//   PeakMemory             goal: the engine's peak resident memory under 4 times the document
//   PeakMemoryHostile...   goal: under 8 times the document
//   NestedTables/levels    tables nested 1,000 and 10,000 deep: the Standard Mode
//                          stages take time linear in the levels (the same
//                          time per level at both depths)

#include "app/App.h"
#include "bench/BenchUtil.h"
#include "document/DocXml.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

class NullTarget : public platform::ProgressTarget {
public:
    void sendMessage(unsigned, std::uintptr_t, std::intptr_t) override {}
};

constexpr std::size_t kDocumentBytes = 64u << 20;

std::string Run(unsigned i) {
    static const char* const words[] = {"Lorem ipsum dolor sit amet, ", "consectetur adipiscing ",
                                        "elit, sed do eiusmod tempor ", "incididunt ut labore ",
                                        "et dolore magna aliqua. "};
    std::string r = "<w:r w:rsidRPr=\"00F1E2D3\"><w:rPr>";
    if (i % 3 == 0)
        r += "<w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\" w:cs=\"Times New Roman\"/>";
    if (i % 4 == 0)
        r += "<w:b/>";
    if (i % 5 == 0)
        r += "<w:i/>";
    if (i % 7 == 0)
        r += "<w:color w:val=\"1F497D\" w:themeColor=\"text2\" w:themeShade=\"BF\"/>";
    r += "<w:sz w:val=\"" + std::to_string(20 + 2 * (i % 6)) + "\"/><w:szCs w:val=\"24\"/>";
    if (i % 11 == 0)
        r += "<w:highlight w:val=\"yellow\"/><w:u w:val=\"single\"/>";
    r += " <w:lang w:val=\"en-US\"/></w:rPr><w:t xml:space=\"preserve\">";
    r += words[i % 5];
    return r + "</w:t></w:r>";
}

std::string Paragraph(unsigned i) {
    std::string p = i % 2 ? "<w:p w14:paraId=\"1A2B3C4D\" w14:textId=\"77777777\" "
                            "w:rsidR=\"00A1B2C3\" w:rsidRDefault=\"00A1B2C3\">"
                          : "<w:p w:rsidR=\"00A1B2C3\" w:rsidRDefault=\"00A1B2C3\" "
                            "w:rsidP=\"00D4E5F6\">";
    p += "<w:pPr>";
    if (i % 6 == 0)
        p += "<w:pStyle w:val=\"ListParagraph\"/><w:numPr><w:ilvl w:val=\"0\"/><w:numId "
             "w:val=\"1\"/></w:numPr>";
    p += "<w:spacing w:after=\"120\" w:line=\"276\" w:lineRule=\"auto\"/>";
    if (i % 5 == 0)
        p += "<w:jc w:val=\"center\"/>";
    p += "</w:pPr>";
    if (i % 9 == 0)
        p += "<w:proofErr w:type=\"spellStart\"/><w:bookmarkStart w:id=\"0\" w:name=\"_GoBack\"/>"
             "<w:bookmarkEnd w:id=\"0\"/>";
    const unsigned runs = 2 + i % 5;
    for (unsigned r = 0; r < runs; ++r)
        p += Run(i + r);
    return p + "</w:p>";
}

std::string Table(unsigned i) {
    std::string t = "<w:tbl><w:tblPr><w:tblStyle w:val=\"TableGrid\"/><w:tblW w:w=\"0\" "
                    "w:type=\"auto\"/><w:tblLook w:val=\"04A0\"/></w:tblPr><w:tblGrid><w:gridCol "
                    "w:w=\"3116\"/><w:gridCol w:w=\"3117\"/><w:gridCol w:w=\"3117\"/></w:tblGrid>";
    for (unsigned r = 0; r < 4; ++r) {
        t += "<w:tr w:rsidR=\"00A1B2C3\" w14:paraId=\"0ABC1234\" w14:textId=\"77777777\">";
        for (unsigned c = 0; c < 3; ++c)
            t += "<w:tc><w:tcPr><w:tcW w:w=\"3116\" w:type=\"dxa\"/></w:tcPr>" +
                 Paragraph(i + r + c) + "</w:tc>";
        t += "</w:tr>";
    }
    return t + "</w:tbl>";
}

benchutil::PrivateFolder& Folder() {
    static benchutil::PrivateFolder folder("document_bench");
    return folder;
}

// The document, made once and written to a file that the benchmarks open.
const std::string& DocumentPath() {
    static const std::string path = [] {
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                          "<w:document xmlns:w=\"http://schemas.openxmlformats.org/"
                          "wordprocessingml/2006/main\"><w:body>";
        for (unsigned i = 0; xml.size() < kDocumentBytes; ++i)
            xml += i % 20 == 19 ? Table(i) : Paragraph(i);
        xml += "<w:sectPr/></w:body></w:document>";
        const auto file = Folder().path() / "document.xml";
        benchutil::writeFile(file, xml);
        return file.string();
    }();
    return path;
}

// A document of `element` written over and over between `head` and `tail`, up
// to `bytes` bytes, in a file of its own.
std::string RepeatedPath(const char* name, std::string_view head, std::string_view element,
                         std::string_view tail, std::size_t bytes) {
    std::string xml(head);
    xml.reserve(bytes + head.size() + tail.size() + element.size());
    while (xml.size() < bytes)
        xml += element;
    xml += tail;
    const auto file = Folder().path() / name;
    benchutil::writeFile(file, xml);
    return file.string();
}

constexpr std::size_t kHostileBytes = 200u << 20;

// 16 million text elements of one letter each in one paragraph: the most items
// that a document of its size can give.
const std::string& HostilePath() {
    static const std::string path = RepeatedPath("hostile.xml", "<w:p w:rsidR=\"1\"><w:r>",
                                                 "<w:t>a</w:t>", "</w:r></w:p>", 192u << 20);
    return path;
}

// Paragraph start tags without their ends: a marker every five bytes, and an
// empty line each.
const std::string& OpenParagraphsPath() {
    static const std::string path =
        RepeatedPath("open-paragraphs.xml", "", "<w:p>", "", kHostileBytes);
    return path;
}

// Empty paragraphs written as one tag: a marker every six bytes.
const std::string& EmptyParagraphsPath() {
    static const std::string path =
        RepeatedPath("empty-paragraphs.xml", "", "<w:p/>", "", kHostileBytes);
    return path;
}

// Runs of one letter each in one paragraph.
const std::string& OneLetterRunsPath() {
    static const std::string path =
        RepeatedPath("one-letter-runs.xml", "<w:p w:rsidR=\"1\">", "<w:r><w:t>a</w:t></w:r>",
                     "</w:p>", kHostileBytes);
    return path;
}

// Tables nested `levels` deep, each cell with a paragraph before and after its
// nested table, in a file of its own.
std::string NestedTablesPath(int levels) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/"
                      "wordprocessingml/2006/main\"><w:body>";
    for (int i = 0; i < levels; ++i)
        xml += "<w:tbl><w:tblPr/><w:tr w:rsidR=\"00A1B2C3\"><w:tc>" + Paragraph(unsigned(i));
    xml += Paragraph(0);
    for (int i = levels; i-- > 0;)
        xml += Paragraph(unsigned(i) + 1) + "</w:tc></w:tr></w:tbl>";
    xml += "<w:sectPr/></w:body></w:document>";
    const auto file = Folder().path() / ("nested-" + std::to_string(levels) + ".xml");
    benchutil::writeFile(file, xml);
    return file.string();
}

std::string OutputPath() {
    return (Folder().path() / "output.html").string();
}

void Prepare(DocXml& doc, NullTarget& target, const std::string& path = DocumentPath()) {
    doc.m_hProgressWnd = &target;
    if (!doc.Open(path))
        std::abort();
}

void BM_ScanMarkers(benchmark::State& state) {
    GetApp().m_bProcessRunning = 1;
    NullTarget target;
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DocXml doc;
        Prepare(doc, target);
        state.ResumeTiming();
        doc.ScanMarkers();
        bytes += doc.Bytes().size();
        benchmark::DoNotOptimize(doc.m_markers.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ScanMarkers)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExtractItemsWriteHtml(benchmark::State& state) {
    GetApp().m_bProcessRunning = 1;
    NullTarget target;
    std::size_t bytes = 0;
    std::size_t items = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DocXml doc;
        Prepare(doc, target);
        doc.ScanMarkers();
        doc.RemoveTableInnerMarkers();
        state.ResumeTiming();
        items = doc.ExtractItems().size();
        doc.WriteHtml(OutputPath());
        bytes += doc.Bytes().size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_ExtractItemsWriteHtml)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NestedTables(benchmark::State& state) {
    GetApp().m_bProcessRunning = 1;
    const int levels = static_cast<int>(state.range(0));
    const std::string path = NestedTablesPath(levels);
    NullTarget target;
    std::size_t items = 0;
    for (auto _ : state) {
        DocXml doc;
        Prepare(doc, target, path);
        doc.ScanMarkers();
        doc.RemoveTableInnerMarkers();
        items = doc.ExtractItems().size();
        doc.WriteHtml(OutputPath());
    }
    state.counters["items"] = static_cast<double>(items);
    state.counters["per_level"] =
        benchmark::Counter(double(levels), benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
}
BENCHMARK(BM_NestedTables)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole Standard Mode run once on the document at path; reports the growth
// of the peak resident set over the resident set before the run, as a multiple
// of the document's size.
void PeakMemory(benchmark::State& state, const std::string& path) {
    GetApp().m_bProcessRunning = 1;
    NullTarget target;
    double ratio = 0;
    for (auto _ : state) {
        benchutil::resetPeak();
        const long before = benchutil::statusKb("VmRSS");
        std::size_t size = 0;
        {
            DocXml doc;
            Prepare(doc, target, path);
            doc.ScanMarkers();
            doc.RemoveTableInnerMarkers();
            doc.ExtractItems();
            doc.WriteHtml(OutputPath());
            if (doc.Failed())
                state.SkipWithError("the run failed");
            size = doc.Bytes().size();
            doc.Clear();
        }
        const long peak = benchutil::statusKb("VmHWM");
        ratio = double(peak - before) * 1024 / double(size);
    }
    state.counters["peak_over_document"] = ratio;
}

void BM_PeakMemory(benchmark::State& state) {
    DocumentPath();
    PeakMemory(state, DocumentPath());
}
BENCHMARK(BM_PeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PeakMemoryHostile(benchmark::State& state) {
    HostilePath();
    PeakMemory(state, HostilePath());
}
BENCHMARK(BM_PeakMemoryHostile)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PeakMemoryHostileOpenParagraphs(benchmark::State& state) {
    OpenParagraphsPath();
    PeakMemory(state, OpenParagraphsPath());
}
BENCHMARK(BM_PeakMemoryHostileOpenParagraphs)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PeakMemoryHostileEmptyParagraphs(benchmark::State& state) {
    EmptyParagraphsPath();
    PeakMemory(state, EmptyParagraphsPath());
}
BENCHMARK(BM_PeakMemoryHostileEmptyParagraphs)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PeakMemoryHostileOneLetterRuns(benchmark::State& state) {
    OneLetterRunsPath();
    PeakMemory(state, OneLetterRunsPath());
}
BENCHMARK(BM_PeakMemoryHostileOneLetterRuns)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();

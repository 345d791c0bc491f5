// The save page must not slow the save down: a Standard save of a generated
// package whose word/document.xml is 64 MB, run on a worker thread with the
// save page attached (its status line, its coalescing progress bar, the event
// loop running), against the same steps with a progress target that records
// nothing and a status line that is not there.
//
//   StandardSave/NullTarget   the steps alone
//   StandardSave/Page         goal: at most 1.3 times NullTarget

#include "app/App.h"
#include "pages/SaveFilesDlg.h"
#include "pages/SaveSteps.h"
#include "tests/salvage/ZipBuilder.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kDocumentBytes = 64u << 20;

// Paragraphs of formatted runs with a table now and then, as Word writes them.
std::string wordLikeDocument() {
    std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/"
                      "wordprocessingml/2006/main\"><w:body>";
    const std::string run = "<w:r><w:rPr><w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\"/>"
                            "<w:b/><w:color w:val=\"1F497D\"/><w:sz w:val=\"22\"/>"
                            "<w:lang w:val=\"en-US\"/></w:rPr><w:t xml:space=\"preserve\">"
                            "The quick brown fox jumps over the lazy dog. </w:t></w:r>";
    const std::string paragraph = "<w:p w:rsidR=\"00A1B2C3\"><w:pPr><w:spacing w:after=\"120\"/>"
                                  "<w:jc w:val=\"both\"/></w:pPr>" +
                                  run + run + run + "</w:p>";
    std::string table = "<w:tbl><w:tblPr><w:tblStyle w:val=\"TableGrid\"/></w:tblPr>";
    for (int row = 0; row < 3; ++row) {
        table += "<w:tr>";
        for (int cell = 0; cell < 3; ++cell)
            table += "<w:tc><w:tcPr><w:tcW w:w=\"3000\" w:type=\"dxa\"/></w:tcPr>" + paragraph +
                     "</w:tc>";
        table += "</w:tr>";
    }
    table += "</w:tbl>";
    for (unsigned i = 0; doc.size() < kDocumentBytes; ++i)
        doc += i % 20 == 19 ? table : paragraph;
    return doc + "<w:sectPr/></w:body></w:document>";
}

class NullTarget : public platform::ProgressTarget {
public:
    void sendMessage(unsigned, std::uintptr_t, std::intptr_t) override {}
};

// The steps with nothing attached.
class DetachedSteps : public SaveSteps {
protected:
    void SetStatusText(std::string_view) override {}
    bool IsSaveImagesChecked() override { return false; }
    platform::ProgressTarget* ProgressWindow() override { return &m_target; }

private:
    NullTarget m_target;
};

struct Fixture {
    fs::path root;
    std::string input;
    std::string output;
};

Fixture& fixture() {
    static Fixture f = [] {
        Fixture made;
        std::string pattern = (fs::temp_directory_path() / "qdr-savebench-XXXXXX").string();
        made.root = ::mkdtemp(pattern.data());
        // The work folder lives in this private folder, away from a running program.
        ::setenv("XDG_RUNTIME_DIR", made.root.c_str(), 1);
        fs::create_directory(made.root / "out");
        made.input = (made.root / "Big.dotx").string();
        made.output = (made.root / "out").string() + "/";
        const ziptest::Package package = ziptest::buildPackage({
            {"[Content_Types].xml", "<Types/>"},
            {"word/document.xml", wordLikeDocument()},
        });
        std::ofstream(made.input, std::ios::binary) << package.bytes;
        return made;
    }();
    return f;
}

// Throughput over the document, and the size of the page written, so that a
// run that wrote little shows.
void Report(benchmark::State& state) {
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kDocumentBytes));
    std::error_code ec;
    const auto html = fs::file_size(fixture().output + "output.html", ec);
    state.counters["html_MB"] = ec ? 0.0 : double(html) / (1 << 20);
}

void BM_StandardSave_NullTarget(benchmark::State& state) {
    const Fixture& f = fixture();
    DetachedSteps steps;
    for (auto _ : state) {
        GetApp().m_bProcessRunning = 1;
        if (!steps.SaveStandard(f.input, f.output).written())
            state.SkipWithError("the save step failed");
    }
    GetApp().m_bProcessRunning = 0;
    Report(state);
}

// The step on a worker thread, as Save runs it, while this (the user-interface)
// thread runs the event loop that applies the page's status texts and bar.
void BM_StandardSave_Page(benchmark::State& state) {
    const Fixture& f = fixture();
    CQuorvelSaveFilesDlg page(nullptr);
    page.Create();
    page.findChild<QCheckBox*>(QStringLiteral("IDC_CHECK_SAVE_IMAGES"))->setChecked(false);
    page.show();
    for (auto _ : state) {
        GetApp().m_bProcessRunning = 1;
        QEventLoop loop;
        bool ok = false;
        std::thread worker([&] {
            ok = page.SaveStandard(f.input, f.output).written();
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        worker.join();
        if (!ok)
            state.SkipWithError("the save step failed");
    }
    GetApp().m_bProcessRunning = 0;
    Report(state);
}

BENCHMARK(BM_StandardSave_NullTarget)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(5);
BENCHMARK(BM_StandardSave_Page)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    benchmark::Initialize(&argc, argv);
    QApplication app(argc, argv);
    fixture();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(fixture().root, ec);
    return 0;
}

// The memory of the Standard preview's browser: the pages that documents of
// the worst shapes give, bounded as the preview bounds them, loaded into the
// preview's browser (offscreen). Reports the peak resident memory of the
// browser's processes while the page loads and settles, and what they hold once
// the browser has been cleared as on leaving the page.
//
//   Shape/peak_mb     goal: under 1024 for every shape
//   Shape/cleared_mb  what stays after clear()

#include "app/App.h"
#include "bench/BenchUtil.h"
#include "document/DocXml.h"
#include "pages/FilePreviewDlg.h"
#include "platform/qt/SimpleBrowser.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

benchutil::PrivateFolder& Folder() {
    static benchutil::PrivateFolder folder("preview_browser_bench");
    return folder;
}

// The parent of process pid, 0 when unknown.
int ParentOf(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    const auto close = stat.rfind(')');
    if (close == std::string::npos || close + 4 > stat.size())
        return 0;
    return std::atoi(stat.c_str() + close + 4);
}

long ResidentKb(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

// The resident memory of every process below this one: the browser's.
long BrowserKb() {
    const int self = ::getpid();
    long total = 0;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (!number || pid == self)
            continue;
        for (int p = pid, depth = 0; p > 1 && depth < 8; ++depth)
            if ((p = ParentOf(p)) == self) {
                total += ResidentKb(pid);
                break;
            }
    }
    return total;
}

// The preview's page of the document `xml`, as the Standard preview writes it.
std::string PreviewPage(const std::string& name, const std::string& xml) {
    const auto document = Folder().path() / (name + ".xml");
    const auto page = Folder().path() / (name + ".html");
    benchutil::writeFile(document, xml);
    GetApp().m_bProcessRunning = 1;
    DocXml doc;
    if (!doc.Open(document))
        std::abort();
    doc.ScanMarkers();
    doc.RemoveTableInnerMarkers();
    doc.ExtractItems();
    doc.WriteHtml(page, {kPreviewPageBytes, kPreviewPageItems, kPreviewCutText});
    GetApp().m_bProcessRunning = 0;
    return page.string();
}

std::string Body(const std::string& body) {
    return "<w:document><w:body>" + body + "</w:body></w:document>";
}

std::string Repeat(const std::string& piece, std::size_t bytes) {
    std::string out;
    out.reserve(bytes + piece.size());
    while (out.size() < bytes)
        out += piece;
    return out;
}

constexpr std::size_t kBig = 24u << 20; // past both bounds of the preview

// Empty paragraphs: the most elements for the fewest bytes.
std::string EmptyParagraphs() {
    return Body(Repeat("<w:p w:rsidR=\"1\"/>", kBig));
}

// One table of one-cell rows: three elements an item.
std::string TableRows() {
    return Body(
        "<w:tbl>" +
        Repeat("<w:tr w:rsidR=\"1\"><w:tc><w:p><w:r><w:t>x</w:t></w:r></w:p></w:tc></w:tr>", kBig) +
        "</w:tbl>");
}

// Runs with every wrapper the page writes: four elements an item.
std::string StyledRuns() {
    return Body(Repeat("<w:p w:rsidR=\"1\"><w:pPr><w:numPr><w:ilvl w:val=\"0\"/></w:numPr><w:jc "
                       "w:val=\"center\"/></w:pPr><w:r><w:rPr><w:b/><w:i/><w:color "
                       "w:val=\"C00000\"/><w:sz w:val=\"24\"/><w:highlight w:val=\"yellow\"/><w:u "
                       "w:val=\"single\"/></w:rPr><w:t>styled text</w:t></w:r></w:p>",
                       kBig));
}

// One text element of many words, as long as the preview shows (a longer one
// is left out whole, the page being cut at an item).
std::string OneLongText() {
    return Body("<w:p w:rsidR=\"1\"><w:r><w:t>" + Repeat("word ", kPreviewPageBytes - 4096) +
                "</w:t></w:r></w:p>");
}

// Paragraphs of long styled texts: the page's bytes and its elements together.
std::string LongTexts() {
    return Body(Repeat("<w:p w:rsidR=\"1\"><w:r><w:rPr><w:highlight w:val=\"yellow\"/><w:u "
                       "w:val=\"single\"/></w:rPr><w:t>" +
                           Repeat("word ", 80) + "</w:t></w:r></w:p>",
                       kBig));
}

void LoadPage(benchmark::State& state, std::string (*shape)()) {
    const std::string page =
        PreviewPage(std::to_string(reinterpret_cast<std::uintptr_t>(shape)), shape());
    long peak = 0;
    long cleared = 0;
    for (auto _ : state) {
        platform::SimpleBrowser browser;
        browser.create(QRect(0, 0, 502, 320));
        browser.show();
        QEventLoop loop;
        QTimer sample;
        QObject::connect(&sample, &QTimer::timeout, [&] { peak = std::max(peak, BrowserKb()); });
        sample.start(100);
        QObject::connect(&browser, &platform::SimpleBrowser::loadFinished, &loop, [&] {
            // Settling: layout and painting go on after the load.
            QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        });
        QTimer::singleShot(300000, &loop, &QEventLoop::quit);
        browser.navigate(QString::fromStdString(page));
        loop.exec();
        peak = std::max(peak, BrowserKb());
        browser.clear();
        QEventLoop settle;
        QTimer::singleShot(3000, &settle, &QEventLoop::quit);
        settle.exec();
        cleared = BrowserKb();
    }
    state.counters["page_mb"] = double(std::filesystem::file_size(page)) / (1 << 20);
    state.counters["peak_mb"] = double(peak) / 1024;
    state.counters["cleared_mb"] = double(cleared) / 1024;
}

#define SHAPE(name)                                                                                \
    void BM_##name(benchmark::State& state) {                                                      \
        LoadPage(state, &name);                                                                    \
    }                                                                                              \
    BENCHMARK(BM_##name)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)

SHAPE(EmptyParagraphs);
SHAPE(TableRows);
SHAPE(StyledRuns);
SHAPE(OneLongText);
SHAPE(LongTexts);

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    benchmark::Initialize(&argc, argv);
    QApplication app(argc, argv);
    Folder();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

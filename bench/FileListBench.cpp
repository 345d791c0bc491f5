// The file-list page's search over a large tree: the walk, the duplicate test
// and the list filling up, with the page shown and the event loop running as
// in the program. The user-interface thread's longest stretch without turning
// its event loop shows whether the page stays responsive meanwhile.
//
//   Search/10000   a tree of 50,000 files, 10,000 of them ".dotx", in 1,000
//                  folders; goal: under 2 s, max_ui_gap_ms under 100
//   Search/2000    the same with 2,000 found files

#include "app/App.h"
#include "pages/AddMultipleFilesDlg.h"
#include "platform/qt/FileDialogs.h"
#include "platform/qt/ReportList.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Answers every folder picker with one folder.
class PickFolder : public platform::FileDialogs {
public:
    explicit PickFolder(const fs::path& folder)
        : m_folder(QString::fromStdString(folder.string())),
          m_previous(platform::installFileDialogs(this)) {}
    ~PickFolder() override { platform::installFileDialogs(m_previous); }
    QStringList show(const platform::FileDialogRequest&) override { return {m_folder}; }

private:
    QString m_folder;
    platform::FileDialogs* m_previous;
};

fs::path& root() {
    static fs::path made = [] {
        std::string pattern = (fs::temp_directory_path() / "qdr-filelistbench-XXXXXX").string();
        fs::path folder = ::mkdtemp(pattern.data());
        // The work folder lives in this private folder, away from a running program.
        ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        return folder;
    }();
    return made;
}

// folders x 50 files, one in five of them ".dotx".
fs::path tree(int found) {
    const int folders = found / 10;
    const fs::path top = root() / ("tree" + std::to_string(found));
    if (fs::exists(top))
        return top;
    for (int i = 0; i < folders; ++i) {
        const fs::path folder = top / ("folder" + std::to_string(i));
        fs::create_directories(folder);
        for (int j = 0; j < 50; ++j)
            std::ofstream(folder / ("file" + std::to_string(j) + (j % 5 ? ".txt" : ".dotx")));
    }
    return top;
}

void BM_Search(benchmark::State& state) {
    const int found = int(state.range(0));
    PickFolder picker(tree(found));
    qint64 maxGap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto page = std::make_unique<CQuorvelAddMultipleFilesDlg>(nullptr);
        page->Create();
        page->show();
        QApplication::processEvents();
        state.ResumeTiming();

        QElapsedTimer sinceTick;
        sinceTick.start();
        QEventLoop loop;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            maxGap = std::max(maxGap, sinceTick.restart());
            if (!page->IsWorkerAlive())
                loop.quit();
        });
        tick.start(1);
        page->findChild<QAbstractButton*>(QStringLiteral("IDC_BTN_SEARCH_FILES"))->click();
        loop.exec();

        state.PauseTiming();
        const int rows = GetApp().m_pFileListCtrl ? GetApp().m_pFileListCtrl->count() : 0;
        if (rows != found)
            state.SkipWithError("the search did not list every file");
        page.reset();
        state.ResumeTiming();
    }
    state.counters["rows_per_s"] =
        benchmark::Counter(double(found) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["max_ui_gap_ms"] = double(maxGap);
}

BENCHMARK(BM_Search)
    ->Arg(2000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    benchmark::Initialize(&argc, argv);
    QApplication app(argc, argv);
    root();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    GetApp().DeleteTempFolder();
    std::error_code ec;
    fs::remove_all(root(), ec);
    return 0;
}

#pragma once
// A fixture for Zip::Extract: a private folder holding the archive and the
// output folder "out/", the running flag set, and a recording progress target.

#include "app/App.h"
#include "salvage/Zip.h"
#include "tests/common/RecordingProgressTarget.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <string_view>

namespace testutil {
inline void PrintTo(const ProgressMessage& m, std::ostream* os) {
    *os << (m.message == WM_PROGRESS_SETRANGE ? "SETRANGE("
            : m.message == WM_PROGRESS_SETPOS ? "SETPOS("
                                              : "?(")
        << m.wParam << ", " << m.lParam << ")";
}
} // namespace testutil

class SalvageTest : public ::testing::Test {
protected:
    void SetUp() override {
        GetApp().m_bProcessRunning = 1;
        std::filesystem::create_directory(m_dir.path() / "out");
        zip.m_hProgressWnd = &progress;
    }
    void TearDown() override { GetApp().m_bProcessRunning = 0; }

    std::filesystem::path archivePath() const { return m_dir.path() / "archive.zip"; }
    std::filesystem::path outPath() const { return m_dir.path() / "out"; }
    std::string outFolder() const { return outPath().string() + "/"; }

    // Writes `bytes` as the archive and extracts it into the output folder.
    bool extract(std::string_view bytes) {
        testutil::writeFile(archivePath(), bytes);
        return zip.Extract(archivePath(), outFolder());
    }

    // Every regular file below the output folder: path relative to it -> contents.
    std::map<std::string, std::string> outputFiles() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(outPath()))
            if (entry.is_regular_file())
                files[std::filesystem::relative(entry.path(), outPath()).string()] =
                    testutil::readFile(entry.path());
        return files;
    }

    // The positions of the WM_PROGRESS_SETPOS messages, in order.
    std::vector<std::uintptr_t> positions() const {
        std::vector<std::uintptr_t> result;
        for (const auto& m : progress.messages)
            if (m.message == WM_PROGRESS_SETPOS)
                result.push_back(m.wParam);
        return result;
    }

    testutil::TempDir m_dir;
    Zip zip;
    testutil::RecordingProgressTarget progress;
};

// qdr-recover run as the measuring scripts run it: for a copy cut inside its
// main document, after the step's texts, the line that says the document was
// damaged, as the pages say it; for a sound copy no such line.
#include "pages/SaveSteps.h"
#include "tests/common/TempDir.h"
#include "tests/pages/SaveInputs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int status = -1;
    std::string err; // what the tool wrote to standard error
};

// Runs the tool with a work folder of its own below `runtime`.
ToolRun recover(const char* mode, const fs::path& input, const fs::path& output,
                const fs::path& runtime) {
    const std::string command = "XDG_RUNTIME_DIR='" + runtime.string() + "' '" + QDR_RECOVER_TOOL +
                                "' " + mode + " '" + input.string() + "' '" + output.string() +
                                "' 2>&1 >/dev/null";
    ToolRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.err.append(buffer, n);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class RecoverToolTest : public ::testing::TestWithParam<const char*> {};

TEST_P(RecoverToolTest, SaysADocumentThatWasNotReadWholeWasDamaged) {
    testutil::TempDir dir;
    const std::string xml = savetest::manyParagraphsXml(3000);
    const fs::path cut = savetest::writeCutInput(dir.path(), "Cut.dotx", xml, 0.5);
    const fs::path sound = savetest::writeDocumentInput(dir.path(), "Sound.dotx", xml);
    const std::string damagedLine = std::string(kDamagedText) + "\n";
    const fs::path runtime = dir.path() / "runtime";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);

    const ToolRun fromCut = recover(GetParam(), cut, dir.path() / "out-cut", runtime);
    EXPECT_EQ(fromCut.status, 0) << fromCut.err;
    ASSERT_GE(fromCut.err.size(), damagedLine.size());
    EXPECT_EQ(fromCut.err.substr(fromCut.err.size() - damagedLine.size()), damagedLine)
        << fromCut.err;

    const ToolRun fromSound = recover(GetParam(), sound, dir.path() / "out-sound", runtime);
    EXPECT_EQ(fromSound.status, 0) << fromSound.err;
    EXPECT_EQ(fromSound.err.find(kDamagedText), std::string::npos) << fromSound.err;
}

INSTANTIATE_TEST_SUITE_P(Modes, RecoverToolTest, ::testing::Values("standard", "advanced"));

} // namespace

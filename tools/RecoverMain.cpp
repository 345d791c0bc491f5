// qdr-recover: runs the per-file save step of one mode on one damaged file,
// without the wizard, so that scripts can measure what the recovery keeps.
//
//   qdr-recover standard|advanced <input file> <output folder>
//
// The output folder is created when missing. The step's status texts go to
// standard error, one per line; after them, for a document that the salvage
// could not read whole, the line that says it was damaged. The work folder is
// the program's own (its private root under $XDG_RUNTIME_DIR or $TMPDIR),
// removed at exit: give parallel runs different roots. Exit status: 0 when the
// step reported its result written (a package that holds incomplete parts says
// so on standard error), 1 when it did not (a failure's reason goes to standard
// error), 2 for a wrong command line.

#include "app/App.h"
#include "pages/SaveSteps.h"

#include <filesystem>
#include <iostream>
#include <string>

namespace {

class CommandLineSteps : public SaveSteps {
protected:
    void SetStatusText(std::string_view text) override { std::cerr << text << '\n'; }
    bool IsSaveImagesChecked() override { return false; }
    platform::ProgressTarget* ProgressWindow() override { return nullptr; }
};

int usage() {
    std::cerr << "usage: qdr-recover standard|advanced <input file> <output folder>\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4)
        return usage();
    const std::string mode = argv[1];
    if (mode != "standard" && mode != "advanced")
        return usage();
    std::string output = argv[3];
    if (output.empty())
        return usage();
    if (output.back() != '/')
        output += '/';
    std::error_code error;
    std::filesystem::create_directories(output, error);

    GetApp().m_bProcessRunning = 1;
    CommandLineSteps steps;
    // The steps name the work folder's subfolder after the last "/" of the path.
    const std::string input = std::filesystem::absolute(argv[2], error).string();
    const StepResult result =
        mode == "standard" ? steps.SaveStandard(input, output) : steps.SaveAdvanced(input, output);
    GetApp().m_bProcessRunning = 0;
    // Nothing of the run stays in the work folder, whatever its outcome, as
    // the wizard leaves nothing there either.
    GetApp().DeleteTempFolder();
    if (result.failed())
        std::cerr << "not recovered: " << result.reason << '\n';
    if (result.written() && result.damaged)
        std::cerr << kDamagedText << '\n';
    if (result.written() && !result.incompleteParts.empty())
        std::cerr << result.reason << '\n';
    return result.written() ? 0 : 1;
}

#pragma once
// The per-file save steps: one damaged input carried to its result inside an
// output folder that the caller has prepared. SaveStandard writes the HTML
// rendition "output.html", SaveAdvanced a rebuilt package named like the input.
//
// Each call starts again from the damaged file: it fills the work folder anew,
// salvages the input and the skeleton package, copies the salvaged images when
// the page asks for them, runs the document engine and writes the result.
// Nothing a preview produced is reused.
//
// The steps tell the user what they do only through the page's status line,
// and move its progress bar only through the salvage's and the engine's
// progress messages; they show no message box. The page supplies the status
// line, the "Save recovered images" box and its progress target through the
// three hooks below. Qt-free, so the steps run (and are measured) without a
// page as well.

#include "pages/StepResult.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class DocXml;

namespace platform {
class ProgressTarget;
} // namespace platform

// The texts of the steps, in the order a Standard save shows them.
inline constexpr char kSavingImagesText[] = "Saving images....";
inline constexpr char kScanningText[] = "Scanning....(1/6)";
inline constexpr char kAnalyzingText[] = "Analyzing....(2/6)";
inline constexpr char kPreparingText[] = "Preparing....(3/6)";
inline constexpr char kExtractingText[] = "Extracting....(4/6)";
inline constexpr char kWritingText[] = "Writing data ....(5/6)";
inline constexpr char kVerifyingText[] = "Verifying data ....(6/6)";
inline constexpr char kCreatingOutputText[] = "Creating output file..";
inline constexpr char kAbortedText[] = "Repairing process aborted.";
// The same with the reason of a failure (%1).
inline constexpr char kAbortedBecause[] = "Repairing process aborted: %1.";
// Said of a result written from a document that the salvage could not read whole.
inline constexpr char kDamagedText[] = "The document was damaged: part of its text may be missing.";
// Said of a package that holds parts salvaged from data that could not be
// read whole (%1: their names, IncompletePartsList).
inline constexpr char kIncompletePartsText[] =
    "The package was saved but holds incomplete parts: %1.";

class SaveSteps {
public:
    SaveSteps();
    virtual ~SaveSteps();
    SaveSteps(const SaveSteps&) = delete;
    SaveSteps& operator=(const SaveSteps&) = delete;

    // `inputFile` is the damaged file's full path, `outputFolder` an output
    // folder ending with "/". Written when the step has put its result there
    // whole (also after a Stop, with what was salvaged by then), marked
    // damaged when the salvage could not read the input's document whole;
    // Stopped when
    // Stop came before the document was salvaged; Failed, with the reason,
    // when the input's subfolder of the work folder cannot be made, the work
    // folder's file system has no room for what the salvage writes, the
    // salvaged document cannot be opened (the salvage's folders are then
    // emptied, the work folder left in place) or the result cannot be
    // written whole, and in Advanced mode when the document was damaged and
    // the rebuilt one holds no text at all (kReasonNoText) or the package
    // lacks a part without which it does not open (kReasonLackingPart); and
    // before anything is done when the result's name in the output folder is
    // the input file itself (kReasonWouldReplaceInput): the input is never
    // written over. A skeleton, salvage or image copy that fails passes
    // without a word.
    // The page or package is written under a temporary name beside its
    // final one and takes that name only once it is whole: a failed write
    // leaves an earlier file of that name as it was, and nothing else. An
    // Advanced result that holds parts salvaged from data that could not be
    // read whole names them (StepResult::incompleteParts). Called from a
    // save worker, one call at a time.
    StepResult SaveStandard(const std::string& inputFile, const std::string& outputFolder);
    StepResult SaveAdvanced(const std::string& inputFile, const std::string& outputFolder);

    // How many images the last step copied into the output folder's
    // "Images", also when it failed: a file without a result may still have
    // left its pictures there.
    std::size_t ImagesSaved() const { return m_nImagesSaved; }

    // The engine of the step that is running; null when none. A step replaces
    // a leftover engine, makes its own and frees it again on every path.
    std::unique_ptr<DocXml> m_pDocXml;

protected:
    // The status line (IDC_STATIC_STATUS).
    virtual void SetStatusText(std::string_view text) = 0;
    // Whether "Save recovered images" (IDC_CHECK_SAVE_IMAGES) is ticked.
    virtual bool IsSaveImagesChecked() = 0;
    // Where the salvage and the engine send their progress (the page); may be null.
    virtual platform::ProgressTarget* ProgressWindow() = 0;
    // A step passes through kStages stages, 0 to kStages - 1: the salvage, the
    // images, the scan, the preparation, then the items or the rebuild, and
    // last the page or the package. Called as each begins, before its
    // progress messages; a page may move its bar over the whole step with it.
    static constexpr int kStages = 6;
    virtual void StageStarted(int /*stage*/) {}

private:
    enum class Start { Opened, MissingFolder, NoSpace, CannotOpen };
    // The common start of both steps: the work folder filled, the input and
    // the skeleton salvaged into emptied folders, the images copied, the
    // engine made and the document opened. Fills the input's subfolder and
    // the skeleton folder, both ending with "/" (both empty when there is no
    // work folder).
    Start CommonStart(const std::string& inputFile, const std::string& outputFolder,
                      std::string& inputFolder, std::string& skeletonFolder);
    // The result of a start that did not open the document; the salvaged data
    // goes from the work folder.
    StepResult FailedStart(Start start, const std::string& inputFile,
                           const std::string& inputFolder, const std::string& skeletonFolder);

    // Whether the salvage of the running step read the input's document whole.
    bool m_bDocumentWhole = true;
    std::size_t m_nImagesSaved = 0;
    // The input's files that the salvage of the running step could not read whole.
    std::vector<std::string> m_notWhole;
};

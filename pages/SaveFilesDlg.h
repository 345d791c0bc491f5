#pragma once
// The save page, the last page of the wizard: the user types or picks a
// destination folder, decides whether the salvaged images are copied too, and
// presses Save. A worker thread then gives every input its own time-stamped
// output folder under the destination and runs the per-file save step of the
// chosen recovery mode on it (SaveSteps), showing which file it is on, the
// step texts and the progress bar, and tells the result in a message box.
//
// Threads: the worker is a thread owned by the page (PageWorker), one at a
// time. It changes controls and asks message boxes through blocking calls onto
// the user-interface thread, so the user-interface thread never waits for it:
// Save, Back, Home, Close and Browse are refused while it is alive (also after
// Stop, until it has really ended), and the page joins it only once it has
// said it is done. The page is never destroyed while its worker runs.

#include "pages/PageFrame.h"
#include "pages/PageProgress.h"
#include "pages/PageWorker.h"
#include "pages/SaveSteps.h"

#include <QRect>

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

inline constexpr int IDD_SAVE_FILES_DIALOG = 129;

// The page's own texts.
inline constexpr char kSaveGroupText[] = "Select path to save repaired file(s)";
inline constexpr char kInvalidDestination[] =
    "Please select valid destination folder path to save files.";
inline constexpr char kCompletedText[] = "Repairing process completed successfully...";
inline constexpr char kSingleFileDone[] =
    "Recovery for selected file(s) has been completed successfully.";
inline constexpr char kFileListDone[] =
    "Recovery for selected Dotx file(s) has been completed successfully.";
inline constexpr char kStatusTemplateText[] = "Please wait while process is running....";
// The processing line: the input, which file of how many.
inline constexpr char kProcessingText[] = "Please wait while %1 is processing.... (%2 of %3)";
// A batch in which files failed: the status line, the message's first line
// (both with the recovered and the taken count), the heading of its list of
// failed files (one "<path>: <reason>" line each), and the line that stands
// for the files of a list past kMaxListedFailures.
inline constexpr char kFileListPartlyDone[] =
    "Repairing process completed: %1 of %2 file(s) recovered.";
inline constexpr char kFileListRecoveredCount[] = "%1 of %2 Dotx file(s) have been recovered.";
inline constexpr char kFileListFailedHeading[] = "These file(s) could not be recovered:";
inline constexpr char kFileListMoreFailures[] = "...and %1 more file(s).";
inline constexpr int kMaxListedFailures = 10;
// A run ended by Stop (the status line and the message's first line): how
// many of the run's files were recovered; in a batch the files that Stop left
// unprocessed follow under their heading.
inline constexpr char kStoppedText[] =
    "Repairing process stopped: %1 of %2 Dotx file(s) recovered.";
inline constexpr char kFileListNotProcessedHeading[] = "These file(s) were not processed:";
// The heading of a batch's files recovered from a damaged document.
inline constexpr char kFileListDamagedHeading[] =
    "Recovered from a damaged document; part of the text may be missing:";
// A file that got no result but whose images were saved: the line of the
// single file's message (the count of images, the images folder), what the
// first line and the status line of a batch add before their last "." (the
// count of such files), and the heading of their list in a batch's message
// (one "<path>: <images folder>" line each).
inline constexpr char kImagesSavedText[] = "The %1 image(s) of the file were saved in \"%2\".";
inline constexpr char kFileListImagesOfMore[] = "; the images of %1 more were saved";
inline constexpr char kFileListImagesHeading[] =
    "The images of these file(s) were saved, though the file was not recovered:";
// The heading of a batch's packages that hold incomplete parts (one
// "<path>: <parts>" line each).
inline constexpr char kFileListIncompleteHeading[] = "Saved, but holding incomplete parts:";
// Time stamps of the output folders (strftime, "C" locale).
inline constexpr char kSingleFileStamp[] = "(%b-%d-%Y)(%I-%M-%S-%p)";
inline constexpr char kFileListStamp[] = "%b-%d-%Y(%I-%M-%S-%p)";

class CQuorvelSaveFilesDlg : public PageFrame, public SaveSteps, public PageProgress {
    Q_OBJECT
public:
    explicit CQuorvelSaveFilesDlg(QWidget* parent);
    ~CQuorvelSaveFilesDlg() override;

    // What a batch did with its files.
    struct FailedFile {
        std::string input;
        std::string reason;
    };
    struct BatchReport {
        int rows = 0;      // the files of the list
        int taken = 0;     // the files the run took before it ended
        int recovered = 0; // of those, the ones whose result was written
        bool stopped = false;
        std::vector<FailedFile> failed;        // with their reasons
        std::vector<std::string> damaged;      // recovered from a damaged document
        std::vector<FailedFile> incomplete;    // saved, with the incomplete parts they hold
        std::vector<std::string> notProcessed; // stopped before their result, or never taken
        // Files without a result whose images were saved, with their images folder.
        std::vector<FailedFile> imagesOnly;
    };
    // The message that ends a batch: its first line (the success text, the
    // count of recovered files, or the stop text), then each list that is not
    // empty under its heading: the failed files with their reasons, the
    // files recovered from a damaged document, the packages that hold
    // incomplete parts with their names, the files not processed; each
    // list cut after kMaxListedFailures with the count of the rest.
    static QString FileListSummary(const BatchReport& report);
    // The status line that ends a batch.
    static QString FileListStatus(const BatchReport& report);

    // The output folder of one input: `destination` with a "/" appended when
    // missing, then the input's file name and the stamp of `when` in
    // `stampFormat`, that name upper-cased; ends with "/". Not created here.
    static std::string OutputFolderPath(const std::string& destination,
                                        const std::string& inputFile, const char* stampFormat,
                                        std::time_t when);
    // Replaces the clock of the time stamps (tests); empty: the system clock.
    static void SetTimeSource(std::function<std::time_t()> now);

    // Handlers.
    void OnBnClickedSave();
    void OnBnClickedStop();
    void OnBnClickedBrowseDest();
    // The progress handlers and sendMessage, the page's window as the salvage
    // and the engine see it, come from PageProgress.

    // True from Save's start of a worker until that worker has ended.
    bool IsWorkerAlive() const { return m_worker.alive(); }

signals:
    // The status line got a new text (emitted on the user-interface thread
    // while the worker that set it waits).
    void StatusTextChanged(const QString& text);

protected:
    bool OnInitDialog() override;
    bool IsProcessRunning() const override;

    // SaveSteps hooks: blocking calls onto the user-interface thread.
    void SetStatusText(std::string_view text) override;
    bool IsSaveImagesChecked() override;
    platform::ProgressTarget* ProgressWindow() override { return this; }
    void StageStarted(int stage) override { BeginStageScale(stage, kStages); }

private:
    // The workers; they return 1 or 0, which nobody reads.
    static unsigned SaveSingleFileThreadProc(CQuorvelSaveFilesDlg* page);
    static unsigned SaveFileListThreadProc(CQuorvelSaveFilesDlg* page);

    // Worker helpers (any thread).
    // The input's output folder, made anew (MakeNewOutputFolder); empty with
    // `failure` set when none could be made.
    std::string MakeOutputFolder(const std::string& inputFile, const char* stampFormat,
                                 std::string& failure);
    void ShowRunning(); // edit and box disabled, Save hidden, Stop and lines shown
    void ShowIdle();    // the reverse, the status line left shown
    // "Please wait while <input> is processing.... (<number> of <count>)".
    void SetProcessingText(const std::string& inputFile, int number, int count);
    StepResult RunStep(const std::string& inputFile, const std::string& outputFolder);

    platform::MenuButton* m_btnHelp = nullptr;
    platform::KitButton* m_btnClose = nullptr;
    platform::KitButton* m_btnBack = nullptr;
    platform::KitButton* m_btnHome = nullptr;
    platform::IconButton* m_btnMinimize = nullptr;
    platform::IconButton* m_btnCloseCaption = nullptr;
    platform::KitButton* m_btnStop = nullptr;
    platform::KitButton* m_btnSave = nullptr;
    QCheckBox* m_chkSaveImages = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_staticProcessing = nullptr;
    QLabel* m_staticStatus = nullptr;
    QRect m_statusLine; // the status line as laid out
    QLineEdit* m_editDestFolder = nullptr;
    platform::KitButton* m_btnBrowseDest = nullptr;

    // Last: it goes first, joining the worker that has ended.
    PageWorker m_worker{this};
};

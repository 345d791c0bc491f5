#pragma once
// The preview page, the wizard page for one input file. As soon as it is set
// up it empties the work folder and starts the preview worker of the chosen
// recovery mode, which recovers the input at once and fills the page: the
// status line and the progress bar at the bottom, thumbnails of the salvaged
// images on the right, and on the left the HTML rendition in a browser
// (Standard) or a log list (Advanced). Next leads to the save page, Back to
// the recovery-mode page, Home to the home page.
//
// Threads: the worker is a thread owned by the page (PageWorker), one per page. It
// changes controls and asks message boxes through blocking calls onto the
// user-interface thread, so the user-interface thread never waits for it:
// Back, Home, Close and Next are refused while it is alive (also after Stop,
// until it has really ended), and the page joins it only once it has said it
// is done. The page is never destroyed while its worker runs, and the worker
// is the only one to delete the work folder while it runs.

#include "pages/PageFrame.h"
#include "pages/PageProgress.h"
#include "pages/PageWorker.h"
#include "pages/StepResult.h"

#include <QIcon>
#include <QPointer>
#include <QRect>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class CQuorvelSaveFilesDlg;
class DocXml;
class QContextMenuEvent;
class QHideEvent;

namespace platform {
class ReportList;
class SimpleBrowser;
class ThumbnailList;
} // namespace platform

inline constexpr int IDD_FILE_PREVIEW_DIALOG = 131;

// The workers' own texts.
inline constexpr char kInvalidInputFile[] =
    "Selected file is not valid.Please select another file to recover.";
inline constexpr char kPreviewRunningText[] = "Please wait while process is running....";
inline constexpr char kAnalyzingCorruptText[] = "Analyzing corrupt file....";
inline constexpr char kExtractingImagesText[] = "Please wait while images are extracting..";
inline constexpr char kImagesDoneText[] = "Image extraction done..";
inline constexpr char kPreviewCompletedText[] = "Repairing process completed successfully.";
inline constexpr char kFailurePageText[] =
    "Repairing process aborted, please again start recovery process to recover data.";
inline constexpr char kLogStarts[] = "Recovery process starts...";
inline constexpr char kLogRecoveringImages[] = "Recovering images from file...";
inline constexpr char kLogNoData[] =
    "No data to recover,please select standard mode to recover the data.";

// The words that take the browser's place when it cannot show the preview's
// page: its render process ended, or the page did not load. The wizard goes
// on without the preview (the save recovers the file anew).
inline constexpr char kPreviewEndedText[] =
    "The preview cannot be shown: the browser's page process ended.";
inline constexpr char kPreviewNotLoadedText[] =
    "The preview cannot be shown: the browser did not load the page.";
inline constexpr char kPreviewGoesOnText[] =
    "The recovery goes on without it: the line below says how it went, and Next leads to "
    "the save page.";

// How much of the rendition the Standard preview shows: the browser's memory
// grows with the page's text and still more with its elements, and these keep
// it under 1 GB for any document. Save writes the whole page.
inline constexpr std::size_t kPreviewPageBytes = 4u << 20;
inline constexpr std::size_t kPreviewPageItems = 50000;
// The line that ends a preview page that was cut.
inline constexpr char kPreviewCutText[] =
    "The preview shows only the beginning of the document. Save writes all of it.";

class CQuorvelFilePreviewDlg : public PageFrame, public PageProgress {
    Q_OBJECT
public:
    // The page under `parent` (the recovery-mode page). Clears the running flag.
    explicit CQuorvelFilePreviewDlg(QWidget* parent);
    ~CQuorvelFilePreviewDlg() override;

    // Handlers.
    void OnBnClickedNext();
    void OnBnClickedStop();
    // The progress handlers and sendMessage, the page's window as the salvage
    // and the engine see it, come from PageProgress.

    // True from set-up's start of the worker until the worker has ended.
    bool IsWorkerAlive() const { return m_worker.alive(); }
    // Appends a line to the Advanced log; the log's one column widens to a
    // line wider than the list. Any thread.
    void AppendLog(const QString& line);

    // The save page made by the last Next; null before the first.
    QPointer<CQuorvelSaveFilesDlg> m_pSaveDlg;
    // The browser of the Standard preview; null in Advanced mode.
    platform::SimpleBrowser* m_browser = nullptr;
    // The running worker's document engine; null when none runs.
    std::unique_ptr<DocXml> m_pDocXml;

    // How long the Standard worker waits for the browser to load the
    // rendition before it deletes the work folder all the same.
    static inline int s_loadTimeoutMs = 30000;
    // Thumbnails beyond this many share one placeholder picture: each costs
    // 160 KB, and a small damaged package can name thousands of tiny images.
    static inline std::size_t s_maxDistinctThumbnails = 1000;

signals:
    // The status line got a new text (emitted on the user-interface thread
    // while the worker that set it waits).
    void StatusTextChanged(const QString& text);

protected:
    bool OnInitDialog() override;
    bool IsProcessRunning() const override;
    // A right-click shows no menu and goes no further.
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Leaving the page by Back or Home empties the browser; Next keeps what it
    // shows, for Back from the save page.
    void hideEvent(QHideEvent* event) override;

private:
    // The workers (PreviewWorkers.cpp); they return 1 or 0, which nobody reads.
    static unsigned StandardPreviewThreadProc(CQuorvelFilePreviewDlg* page);
    static unsigned AdvancedPreviewThreadProc(CQuorvelFilePreviewDlg* page);

    // Worker helpers: blocking calls onto the user-interface thread.
    bool StartRun(); // the common start; false when the input is missing
    void SetStatusText(std::string_view text);
    void ShowStatus(bool shown);
    void ShowProgress(bool shown);
    void ShowFinished(); // Stop hidden, Next shown
    // The bar set by the worker itself, past the coalesced progress messages.
    void SetBarRange(int lowest, int highest);
    void SetBarPos(long long position);
    // Thumbnail of image i of the application's list; returns its item number.
    int AddThumbnail(std::size_t i);
    // Navigates the browser to a local file (or another address) once it has
    // finished the page before (worker thread).
    void Navigate(const std::string& path);
    void Navigate(const QUrl& target);
    // The end of a Standard preview without a rendition (worker thread): the
    // page is finished, the browser shows why nothing was recovered (the
    // waiting page gone), the work folder goes, the status line says
    // "Repairing process aborted." and the run ends. Returns 0.
    unsigned EndStandardAborted(const std::string& inputFile, const StepResult& why);
    // The end of an Advanced preview whose document gave no package (worker
    // thread, the document closed): the status line says "Repairing process
    // aborted.", the log says why, the page is finished, the work folder goes
    // and the run ends. Returns 1.
    unsigned EndAdvancedAborted(const StepResult& why);
    // Waits until the browser has finished the last navigation, or until
    // s_loadTimeoutMs has passed, or its render process has ended. True when
    // it has loaded the page.
    bool WaitForLoad();
    // The same for a page that the preview ends with: when it did not load,
    // the words say so in the browser's place (worker thread).
    void WaitForPage();
    // Puts the words that the browser cannot show the preview, with `why`, in
    // the browser's place; a page loaded later takes it back. A reason shown
    // already stays. User-interface thread.
    void ShowNoPreview(const char* why);

    void StartWorker();

    platform::MenuButton* m_btnHelp = nullptr;
    platform::KitButton* m_btnClose = nullptr;
    platform::KitButton* m_btnBack = nullptr;
    platform::KitButton* m_btnHome = nullptr;
    platform::IconButton* m_btnMinimize = nullptr;
    platform::IconButton* m_btnCloseCaption = nullptr;
    platform::KitButton* m_btnStop = nullptr;
    platform::KitButton* m_btnNext = nullptr;
    platform::ThumbnailList* m_listThumbnails = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_staticStatus = nullptr;
    QRect m_statusLine; // the status line as laid out
    platform::ReportList* m_listLog = nullptr;
    // In the browser's place when it cannot show the preview (Standard only).
    QLabel* m_staticNoPreview = nullptr;
    // True while Next hides the page: the browser keeps the preview.
    bool m_bLeavingForNext = false;

    // The picture of thumbnails past the distinct ones (user-interface thread).
    QIcon m_placeholder;

    struct PendingLoad;
    // The worker's last navigation not yet waited for (worker thread only).
    std::shared_ptr<PendingLoad> m_pendingLoad;

    // Last: it goes first, joining the worker that has ended.
    PageWorker m_worker{this};
};

#pragma once
// The file-list page: collects several damaged files as the rows of one list,
// one full path per row. "Add files" picks files in an open dialog, "Search
// files" walks a picked folder tree for ".dotx" files; both append their new
// paths through a worker thread with progress, a notice for each file that
// does not exist and a notice with "Do not show again" for each file that is
// listed already. "Remove files" and "Remove All" delete rows; Next opens the
// save page, whose batch worker reads the paths from this page's list through
// the application object (m_pFileListCtrl).
//
// Threads: one worker at a time, a thread owned by the page (PageWorker). It
// shows its dialog, changes controls and asks its questions through blocking
// calls onto the user-interface thread, so that thread never waits for it:
// while it is alive (from the click until it has really ended, also after
// Stop) the page refuses Add, Search, Remove, Remove All, Next, Back, Home and
// Close, and the page joins it only once it has said it is done. m_bRunning
// is the busy flag proper: set once the user has confirmed the dialog,
// cleared at the end and by Stop; the worker's loops poll it.

#include "pages/PageFrame.h"
#include "pages/PageWorker.h"
#include "pages/SaveFilesDlg.h"

#include <QPointer>
#include <QStringList>

#include <atomic>
#include <filesystem>
#include <functional>

class QLabel;
class QProgressBar;

namespace platform {
class ReportList;
} // namespace platform

inline constexpr int IDD_ADD_MULTIPLE_FILES_DIALOG = 130;

// The page's own texts.
inline constexpr char kFileNameColumn[] = "File Name";
inline constexpr char kCountLabelText[] = "Number of Dotx files:";
inline constexpr char kBusyStatusText[] = "Please wait while process is running.....";
inline constexpr char kAddFilesFirst[] = "Please add file(s) to continue the recovery process.";
inline constexpr char kNoFilesToRemove[] = "No file(s) is present in the list to remove.";
inline constexpr char kNoFilesSelected[] = "No file(s) selected to remove.";
inline constexpr char kNoFileToRemoveAll[] = "No file is present in the list to remove";
inline constexpr char kFileNotValid[] = "Selected Dotx file is not valid.";
// %1: the path of a file already listed.
inline constexpr char kAlreadyListed[] = "%1 already exists in the list.";
inline constexpr char kSearchFolderTitle[] = "Select folder to search file(s)";
inline constexpr char kAddFilesFilter[] = "Dotx File(s) (*.Dotx)|*.Dotx||";
inline constexpr char kAddFilesExtension[] = "Dotx";

class CQuorvelAddMultipleFilesDlg : public PageFrame {
    Q_OBJECT
public:
    // Made by the recovery-mode page's Next with that page as parent, then
    // Create(). Clears the application's running flag, like every page.
    explicit CQuorvelAddMultipleFilesDlg(QWidget* parent);
    ~CQuorvelAddMultipleFilesDlg() override;

    // Handlers.
    void OnBnClickedAddFiles();
    void OnBnClickedSearchFiles();
    void OnBnClickedRemoveFiles();
    void OnBnClickedRemoveAll();
    void OnBnClickedNext();
    void OnBnClickedStop();

    // True from the click that started a worker until that worker has ended.
    bool IsWorkerAlive() const { return m_worker.alive(); }
    // 1 while an add or search action is busy.
    int IsRunning() const { return m_bRunning.load(); }
    // The paths found by the last search, and the running total of all
    // searches on this page. Read them while no worker is alive.
    const QStringList& FoundFiles() const { return m_arrFoundFiles; }
    int FoundFileCount() const { return m_nFoundFiles; }
    // The save page made by the last Next; null until then.
    CQuorvelSaveFilesDlg* SavePage() const { return m_pSaveDlg.data(); }

    // Called on the worker thread each time the folder walk enters a folder,
    // the picked one first (tests); empty: nothing is called.
    static void SetSearchObserver(std::function<void(const std::filesystem::path&)> observer);

protected:
    bool OnInitDialog() override;
    bool IsProcessRunning() const override;

private:
    // The workers; they return 1, which nobody reads.
    static unsigned AddFilesThreadProc(CQuorvelAddMultipleFilesDlg* page);
    static unsigned SearchFilesThreadProc(CQuorvelAddMultipleFilesDlg* page);

    // Appends to m_arrFoundFiles every regular file below `folder`, at any
    // depth, whose extension equals `extension` without regard to case; adds
    // one to m_nFoundFiles for each and returns m_nFoundFiles. Worker thread.
    int SearchFolder(const std::filesystem::path& folder, const QString& extension);
    // The insertion loop of both workers over `candidates`, numbered from 1
    // for the progress bar. `pathInInvalidText`: the invalid-file notice
    // starts with the path (search) or is the bare text (add).
    void InsertCandidates(const QStringList& candidates, bool pathInInvalidText);
    class PendingRows;

    // Worker helpers (any thread).
    void EnterBusyState(bool emptyFoundFiles);
    void EnterIdleState();
    void SetProgressRange(int highest);
    void SetProgressPos(int position);
    // Widens the controls whose captions the style's font makes too wide.
    void FitCaptionsToFont();
    // The count label and number from the list's row count (UI thread).
    void UpdateCountDisplay();
    // True while an action may still touch the page: refusals hold.
    bool IsBusy() const { return m_bRunning != 0 || m_worker.alive(); }
    void RefuseWhileBusy();

    void StartWorker(unsigned (*proc)(CQuorvelAddMultipleFilesDlg*));

    platform::ReportList* m_listFiles = nullptr;
    platform::KitButton* m_btnSearchFiles = nullptr;
    platform::KitButton* m_btnRemoveAll = nullptr;
    platform::KitButton* m_btnRemoveFiles = nullptr;
    platform::KitButton* m_btnAddFiles = nullptr;
    platform::KitButton* m_btnStop = nullptr;
    platform::KitButton* m_btnNext = nullptr;
    QLabel* m_staticCurrentFile = nullptr;
    QLabel* m_staticStatus = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_staticCountLabel = nullptr;
    QLabel* m_staticCount = nullptr;
    platform::MenuButton* m_btnHelp = nullptr;
    QPointer<CQuorvelSaveFilesDlg> m_pSaveDlg;
    platform::IconButton* m_btnCloseCaption = nullptr;
    platform::IconButton* m_btnMinimize = nullptr;
    platform::KitButton* m_btnHome = nullptr;
    platform::KitButton* m_btnBack = nullptr;
    platform::KitButton* m_btnClose = nullptr;

    std::atomic<int> m_bRunning{0};
    QStringList m_arrFoundFiles;
    int m_nFoundFiles = 0;

    PageWorker m_worker{this};
};

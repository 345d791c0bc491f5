#include "pages/AddMultipleFilesDlg.h"

#include "app/App.h"
#include "platform/qt/ReportList.h"
#include "resources/images/Images.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>
#include <vector>

namespace {

// The busy cursor of Remove files, restored on every way out.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { end(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    void end() {
        if (m_active)
            QApplication::restoreOverrideCursor();
        m_active = false;
    }

private:
    bool m_active = true;
};

} // namespace

CQuorvelAddMultipleFilesDlg::CQuorvelAddMultipleFilesDlg(QWidget* parent) : PageFrame(parent) {
    setObjectName(QStringLiteral("IDD_ADD_MULTIPLE_FILES_DIALOG"));
    AddBanner();
    m_btnAddFiles = AddButton("IDC_BTN_ADD_FILES", QStringLiteral("Add files"), 10, 55, 65, 18);
    m_btnSearchFiles =
        AddButton("IDC_BTN_SEARCH_FILES", QStringLiteral("Search files"), 80, 55, 65, 18);
    m_btnRemoveFiles =
        AddButton("IDC_BTN_REMOVE_FILES", QStringLiteral("Remove files"), 150, 55, 65, 18);
    m_btnRemoveAll = AddButton("IDC_BTN_REMOVE_ALL", QStringLiteral("Remove All"), 220, 55, 65, 18);
    m_listFiles = new platform::ReportList(this);
    m_listFiles->setObjectName(QStringLiteral("IDC_LIST_FILES"));
    m_listFiles->setGeometry(platform::dluRect(7, 76, 505, 168));
    m_staticCurrentFile = AddStatic("IDC_STATIC_CURRENT_FILE", QString(), 10, 249, 499, 12);
    m_staticCountLabel =
        AddStatic("IDC_STATIC_COUNT_LABEL", QString::fromLatin1(kCountLabelText), 11, 252, 66, 10);
    m_staticCount = AddStatic("IDC_STATIC_COUNT", QString(), 90, 252, 72, 11);
    m_progress = AddProgress("IDC_PROGRESS", 6, 266, 506, 10);
    m_btnHelp = AddMenuButton("IDC_BTN_HELP", QStringLiteral("Help"), 5, 278, 55, 18);
    m_btnHome = AddButton("IDC_BTN_HOME", QStringLiteral("Home"), 65, 278, 55, 18);
    m_staticStatus =
        AddStatic("IDC_STATIC_STATUS", QString::fromLatin1(kBusyStatusText), 166, 285, 128, 8);
    m_btnBack = AddButton("IDC_BTN_BACK", QStringLiteral("Back"), 340, 278, 55, 18);
    m_btnStop = AddButton("IDC_BTN_STOP", QStringLiteral("Stop"), 400, 278, 55, 18);
    m_btnNext = AddButton("IDC_BTN_NEXT", QStringLiteral("Next"), 400, 278, 55, 18);
    m_btnClose = AddButton("IDCANCEL", QStringLiteral("Close"), 460, 278, 55, 18);
    m_btnMinimize = AddIconButton("IDC_BTN_MINIMIZE", 484, 0, 18, 14);
    m_btnCloseCaption = AddIconButton("IDC_BTN_CLOSE_CAPTION", 501, 0, 18, 14);

    ConnectFrameButtons(m_btnHelp, m_btnClose, m_btnMinimize, m_btnCloseCaption, m_btnBack,
                        m_btnHome);
    connect(m_btnStop, &QAbstractButton::clicked, this,
            &CQuorvelAddMultipleFilesDlg::OnBnClickedStop);
    connect(m_btnNext, &QAbstractButton::clicked, this,
            &CQuorvelAddMultipleFilesDlg::OnBnClickedNext);
    connect(m_btnAddFiles, &QAbstractButton::clicked, this,
            &CQuorvelAddMultipleFilesDlg::OnBnClickedAddFiles);
    connect(m_btnSearchFiles, &QAbstractButton::clicked, this,
            &CQuorvelAddMultipleFilesDlg::OnBnClickedSearchFiles);
    connect(m_btnRemoveFiles, &QAbstractButton::clicked, this,
            &CQuorvelAddMultipleFilesDlg::OnBnClickedRemoveFiles);
    connect(m_btnRemoveAll, &QAbstractButton::clicked, this,
            &CQuorvelAddMultipleFilesDlg::OnBnClickedRemoveAll);
}

// The page is never destroyed while its worker runs (every way there is
// refused meanwhile). Should it happen all the same, the worker is asked to
// stop and the page waits for it with the event loop running, since the
// worker may be waiting for this thread.
CQuorvelAddMultipleFilesDlg::~CQuorvelAddMultipleFilesDlg() {
    m_worker.stopAndWait(m_bRunning);
    // The save page goes with this page's window; it goes first, so that a
    // batch of its that still reads the list ends before the list does.
    delete m_pSaveDlg.data();
    CQuorvelToolsMSWordRepProjApp& app = GetApp();
    if (app.m_pFileListCtrl == m_listFiles)
        app.m_pFileListCtrl = nullptr;
}

bool CQuorvelAddMultipleFilesDlg::OnInitDialog() {
    m_listFiles->setColumn(QString::fromLatin1(kFileNameColumn), 700);
    m_listFiles->setRowIcon(QIcon(loadPixmap(IDB_FILE_ICON)));

    SetUpFrameButtons(m_btnHelp, m_btnClose,
                      {{m_btnNext, FrameButton::Next},
                       {m_btnBack, FrameButton::Back},
                       {m_btnHome, FrameButton::Home},
                       {m_btnStop, FrameButton::Stop}},
                      m_btnMinimize, m_btnCloseCaption);
    SetUpButton(m_btnAddFiles, IDB_PNG_ADD, IDB_PNG_ADD_HOT,
                QStringLiteral("Add Dotx file(s) in the list."));
    SetUpButton(m_btnRemoveFiles, IDB_PNG_REMOVE, IDB_PNG_REMOVE_HOT,
                QStringLiteral("Remove selected Dotx file(s) from the list"));
    SetUpButton(m_btnRemoveAll, IDB_PNG_REMOVE_ALL, IDB_PNG_REMOVE_ALL_HOT,
                QStringLiteral("Remove all Dotx file(s) from the list"));
    SetUpButton(m_btnSearchFiles, IDB_PNG_SEARCH, IDB_PNG_SEARCH_HOT,
                QStringLiteral("Search Dotx file(s) in selected folder"));

    m_staticCountLabel->hide();
    m_staticCount->hide();
    m_staticCurrentFile->hide();
    m_staticStatus->hide();
    m_progress->hide();
    m_btnStop->hide();
    m_btnHome->show();
    FitCaptionsToFont();

    GetApp().DeleteTempFolder();
    GetApp().m_pFileListCtrl = m_listFiles;
    SetPageText();
    return true;
}

// The layout was made for a narrower font than the style's: a caption that
// does not fit its rectangle widens it to the right. The row of list buttons
// keeps its first place and its gaps, and the count number moves right by
// what its label grew, so nothing overlaps.
void CQuorvelAddMultipleFilesDlg::FitCaptionsToFont() {
    const auto widen = [](QWidget* widget) {
        const int grow = std::max(0, widget->sizeHint().width() - widget->width());
        widget->resize(widget->width() + grow, widget->height());
        return grow;
    };
    const int gap = platform::dluToPixelsX(5);
    int x = m_btnAddFiles->x();
    for (QWidget* button : {m_btnAddFiles, m_btnSearchFiles, m_btnRemoveFiles, m_btnRemoveAll}) {
        button->move(std::max(button->x(), x), button->y());
        widen(button);
        x = button->geometry().right() + 1 + gap;
    }
    const int labelGrew = widen(m_staticCountLabel);
    m_staticCount->move(m_staticCount->x() + labelGrew, m_staticCount->y());
    widen(m_staticStatus);
}

bool CQuorvelAddMultipleFilesDlg::IsProcessRunning() const {
    return IsBusy();
}

void CQuorvelAddMultipleFilesDlg::RefuseWhileBusy() {
    MessageBox(QString::fromLatin1(kWaitRefusal));
}

void CQuorvelAddMultipleFilesDlg::UpdateCountDisplay() {
    const int rows = m_listFiles->count();
    if (rows >= 1) {
        m_staticCount->setText(QString::number(rows));
        m_staticCountLabel->show();
        m_staticCount->show();
    } else {
        m_staticCount->hide();
        m_staticCount->clear();
        m_staticCountLabel->hide();
    }
}

// ---- Remove, Next, Stop ----------------------------------------------------

void CQuorvelAddMultipleFilesDlg::OnBnClickedRemoveFiles() {
    if (IsBusy()) {
        RefuseWhileBusy();
        return;
    }
    WaitCursor cursor;
    if (m_listFiles->count() < 1) {
        cursor.end();
        MessageBox(QString::fromLatin1(kNoFilesToRemove));
        return;
    }
    std::vector<int> selected;
    for (int row = m_listFiles->nextSelected(-1); row >= 0; row = m_listFiles->nextSelected(row))
        selected.push_back(row);
    if (selected.empty()) {
        cursor.end();
        MessageBox(QString::fromLatin1(kNoFilesSelected));
        return;
    }
    // From the bottom up, so that every index still names its row; the rows
    // left keep their order.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        m_listFiles->deleteRow(*it);
    UpdateCountDisplay();
}

void CQuorvelAddMultipleFilesDlg::OnBnClickedRemoveAll() {
    if (IsBusy()) {
        RefuseWhileBusy();
        return;
    }
    if (m_listFiles->count() < 1) {
        MessageBox(QString::fromLatin1(kNoFileToRemoveAll));
        return;
    }
    m_listFiles->deleteAll();
    m_arrFoundFiles.clear();
    UpdateCountDisplay();
}

void CQuorvelAddMultipleFilesDlg::OnBnClickedNext() {
    // Next is hidden while an action is busy; while a dialog of a worker is
    // still open it is refused like Back, since the worker may yet add rows.
    if (IsBusy()) {
        RefuseWhileBusy();
        return;
    }
    if (m_listFiles->count() < 1) {
        MessageBox(QString::fromLatin1(kAddFilesFirst));
        return;
    }
    OpenNextPage(m_pSaveDlg);
}

void CQuorvelAddMultipleFilesDlg::OnBnClickedStop() {
    AskToStop(m_bRunning);
}

// ---- Add and Search: starting and ending a worker ---------------------------

void CQuorvelAddMultipleFilesDlg::OnBnClickedAddFiles() {
    if (IsBusy()) {
        RefuseWhileBusy();
        return;
    }
    StartWorker(&AddFilesThreadProc);
}

void CQuorvelAddMultipleFilesDlg::OnBnClickedSearchFiles() {
    if (IsBusy()) {
        RefuseWhileBusy();
        return;
    }
    StartWorker(&SearchFilesThreadProc);
}

void CQuorvelAddMultipleFilesDlg::StartWorker(unsigned (*proc)(CQuorvelAddMultipleFilesDlg*)) {
    m_worker.start([this, proc] {
        try {
            proc(this);
        } catch (...) {
            // Out of memory in the middle of an action: the page is brought
            // back to its idle state all the same.
            try {
                EnterIdleState();
            } catch (...) {
                m_bRunning = 0;
            }
        }
    });
}

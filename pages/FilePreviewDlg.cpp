#include "pages/FilePreviewDlg.h"

#include "app/App.h"
#include "document/DocXml.h"
#include "pages/SaveFilesDlg.h"
#include "platform/qt/ReportList.h"
#include "platform/qt/SimpleBrowser.h"
#include "platform/qt/ThumbnailList.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QProgressBar>

namespace {

// The browser takes the log list's place, in pixels of the page.
const QRect kBrowserRect(8, 100, 510 - 8, 420 - 100);

} // namespace

CQuorvelFilePreviewDlg::CQuorvelFilePreviewDlg(QWidget* parent) : PageFrame(parent) {
    setObjectName(QStringLiteral("IDD_FILE_PREVIEW_DIALOG"));
    AddBanner();
    m_listLog = new platform::ReportList(this);
    m_listLog->setObjectName(QStringLiteral("IDC_LIST_LOG"));
    m_listLog->setGeometry(platform::dluRect(7, 60, 334, 200));
    m_listThumbnails = new platform::ThumbnailList(this);
    m_listThumbnails->setObjectName(QStringLiteral("IDC_LIST_THUMBNAILS"));
    m_listThumbnails->setGeometry(platform::dluRect(344, 60, 170, 200));
    m_progress = AddProgress("IDC_PROGRESS", 7, 264, 506, 11);
    m_btnHelp = AddMenuButton("IDC_BTN_HELP", QStringLiteral("Help"), 5, 278, 55, 18);
    m_btnHome = AddButton("IDC_BTN_HOME", QStringLiteral("Home"), 65, 278, 55, 18);
    m_staticStatus =
        AddStatic("IDC_STATIC_STATUS", QString::fromLatin1(kPreviewRunningText), 149, 280, 186, 12);
    m_statusLine = m_staticStatus->geometry();
    m_btnBack = AddButton("IDC_BTN_BACK", QStringLiteral("Back"), 339, 278, 55, 18);
    m_btnStop = AddButton("IDC_BTN_STOP", QStringLiteral("Stop"), 400, 279, 55, 18);
    m_btnNext = AddButton("IDC_BTN_NEXT", QStringLiteral("Next"), 399, 279, 55, 18);
    m_btnClose = AddButton("IDCANCEL", QStringLiteral("Close"), 460, 279, 55, 18);
    m_btnMinimize = AddIconButton("IDC_BTN_MINIMIZE", 483, 0, 18, 14);
    m_btnCloseCaption = AddIconButton("IDC_BTN_CLOSE_CAPTION", 501, 0, 18, 14);

    SetProgressBar(m_progress);

    ConnectFrameButtons(m_btnHelp, m_btnClose, m_btnMinimize, m_btnCloseCaption, m_btnBack,
                        m_btnHome);
    connect(m_btnNext, &QAbstractButton::clicked, this, &CQuorvelFilePreviewDlg::OnBnClickedNext);
    connect(m_btnStop, &QAbstractButton::clicked, this, &CQuorvelFilePreviewDlg::OnBnClickedStop);
}

// The page is never destroyed while its worker runs (every way there is
// refused meanwhile). Should it happen all the same, the worker is asked to
// stop and the page waits for it with the event loop running, since the
// worker may be waiting for this thread.
CQuorvelFilePreviewDlg::~CQuorvelFilePreviewDlg() {
    m_worker.stopAndWait(GetApp().m_bProcessRunning);
}

bool CQuorvelFilePreviewDlg::OnInitDialog() {
    SetUpFrameButtons(m_btnHelp, m_btnClose,
                      {{m_btnNext, FrameButton::Next},
                       {m_btnBack, FrameButton::Back},
                       {m_btnHome, FrameButton::Home},
                       {m_btnStop, FrameButton::Stop}},
                      m_btnMinimize, m_btnCloseCaption);
    m_btnStop->hide();
    SetPageText();

    m_listThumbnails->deleteAll();
    m_progress->hide();
    m_staticStatus->hide();
    if (GetApp().m_nRecoveryMode == RECOVERY_MODE_STANDARD) {
        m_browser = new platform::SimpleBrowser(this);
        m_browser->setObjectName(QStringLiteral("m_browser"));
        m_staticNoPreview = new QLabel(this);
        m_staticNoPreview->setObjectName(QStringLiteral("IDC_STATIC_NO_PREVIEW"));
        m_staticNoPreview->setGeometry(kBrowserRect);
        m_staticNoPreview->setWordWrap(true);
        m_staticNoPreview->setAlignment(Qt::AlignCenter);
        // The look of the program's own pages in the browser.
        m_staticNoPreview->setStyleSheet(
            QStringLiteral("QLabel { background: #ffffff; color: #202020;"
                           " border-left: 4px solid #f3a72c; padding: 16px 24px; }"));
        m_staticNoPreview->hide();
        connect(m_browser, &platform::SimpleBrowser::renderProcessEnded, this,
                [this] { ShowNoPreview(kPreviewEndedText); });
        connect(m_browser, &platform::SimpleBrowser::loadFinished, this, [this](bool ok) {
            if (ok)
                m_staticNoPreview->hide();
        });
        m_browser->create(kBrowserRect); // a browser that is slow to start still serves
        m_browser->show();
        m_listLog->hide();
    } else {
        m_listLog->show();
        m_listLog->setColumn(QStringLiteral(" "), 1500);
        // One column of lines and nothing to name: no header row, and the
        // column as wide as the list, so that no scrollbar shows until a line
        // is wider than that (AppendLog widens it).
        m_listLog->header()->hide();
        m_listLog->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    }

    m_btnHome->show();
    GetApp().DeleteTempFolder();
    StartWorker();
    return true;
}

bool CQuorvelFilePreviewDlg::IsProcessRunning() const {
    // After Stop the flag is down while the worker still finishes its steps;
    // the page stays refused until the worker has ended.
    return GetApp().m_bProcessRunning != 0 || m_worker.alive();
}

void CQuorvelFilePreviewDlg::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
}

// Back and Home hide the page for good (a new preview page is made to come
// back): the browser lets the rendition go (its memory with it) and shows
// "about:blank". Next hides it too, but Back on the save page shows it again,
// so the browser keeps what it shows; so does minimising, which hides it
// spontaneously.
void CQuorvelFilePreviewDlg::hideEvent(QHideEvent* event) {
    if (m_browser && !event->spontaneous() && !m_bLeavingForNext)
        m_browser->clear();
    PageFrame::hideEvent(event);
}

void CQuorvelFilePreviewDlg::ShowNoPreview(const char* why) {
    if (!m_staticNoPreview || !m_staticNoPreview->isHidden())
        return;
    m_staticNoPreview->setText(QString::fromLatin1(why) + QStringLiteral("\n\n") +
                               QString::fromLatin1(kPreviewGoesOnText));
    m_staticNoPreview->raise();
    m_staticNoPreview->show();
}

// ---- Next and Stop -------------------------------------------------------------

void CQuorvelFilePreviewDlg::OnBnClickedNext() {
    // Next is hidden while the worker runs; it is refused as well, since the
    // save page's set-up deletes the work folder that the worker still uses.
    if (IsProcessRunning()) {
        MessageBox(QString::fromLatin1(kWaitRefusal));
        return;
    }
    m_bLeavingForNext = true;
    OpenNextPage(m_pSaveDlg);
    m_bLeavingForNext = false;
}

void CQuorvelFilePreviewDlg::OnBnClickedStop() {
    AskToStop(GetApp().m_bProcessRunning);
}

// ---- The worker's life ---------------------------------------------------------

void CQuorvelFilePreviewDlg::StartWorker() {
    const auto proc = GetApp().m_nRecoveryMode == RECOVERY_MODE_STANDARD
                          ? &StandardPreviewThreadProc
                          : &AdvancedPreviewThreadProc;
    m_worker.start([this, proc] {
        try {
            proc(this);
        } catch (...) {
            // Out of memory inside a step: the run ends where it was.
            m_pDocXml.reset();
            ShowFinished();
            EndRun(GetApp().m_bProcessRunning);
        }
    });
}

// The preview page's workers: the Standard preview, which shows the HTML
// rendition of the salvaged text in the page's browser, and the Advanced
// preview, which rebuilds the package in the work folder and writes what it
// does into the page's log. Both make a thumbnail of every salvaged image.
//
// A worker changes the page only through blocking calls onto the
// user-interface thread (UiCall), and leaves the progress messages of the
// salvage and the engine to the page's coalescing target; before it moves the
// bar itself it flushes that target, so that no late message overrides it.
#include "pages/FilePreviewDlg.h"

#include "app/App.h"
#include "document/DocXml.h"
#include "pages/AbortedPage.h"
#include "pages/DocumentText.h"
#include "pages/FitToText.h"
#include "pages/SaveSteps.h"
#include "pages/UnpackPackages.h"
#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/qt/ReportList.h"
#include "platform/qt/SimpleBrowser.h"
#include "platform/qt/ThumbnailList.h"

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace {

QString fromPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

struct WorkFolders {
    std::string work;     // the work folder; empty when no private one can be had
    std::string input;    // its subfolder named like the input, ending with "/"
    std::string skeleton; // its "Sample Dotx/"
};

// Makes the input's subfolder and the skeleton's in the work folder, emptied.
// Without a private work folder nothing is made relative to the current
// folder: all three stay empty, and the input's subfolder counts as missing.
WorkFolders makeWorkFolders(const std::string& inputFile) {
    WorkFolders folders;
    folders.work = GetApp().GetTempFolder();
    if (folders.work.empty())
        return folders;
    const SalvageFolders salvage = MakeSalvageFolders(folders.work, inputFile);
    folders.input = salvage.input;
    folders.skeleton = salvage.skeleton;
    return folders;
}

bool sameFile(const QUrl& a, const QUrl& b) {
    if (a.isLocalFile() && b.isLocalFile())
        return a.toLocalFile() == b.toLocalFile();
    return a == b;
}

} // namespace

// ---- Controls, as the worker changes them ---------------------------------------

void CQuorvelFilePreviewDlg::SetStatusText(std::string_view text) {
    const QString qtext = QString::fromUtf8(text.data(), qsizetype(text.size()));
    UiCall([this, &qtext] {
        m_staticStatus->setText(qtext);
        // Its row has no room to the sides; the long texts come at the end,
        // when the progress bar above it has gone.
        wrapLabelUpwards(m_staticStatus, m_statusLine);
        emit StatusTextChanged(qtext);
    });
}

// The log's column fills the list and grows with a line wider than that,
// which the horizontal scrollbar then reaches.
void CQuorvelFilePreviewDlg::AppendLog(const QString& line) {
    const int row = m_listLog->insertAtEnd(line);
    UiCall([this, row] {
        const int width = m_listLog->sizeHintForIndex(m_listLog->model()->index(row, 0)).width();
        if (width > m_listLog->header()->minimumSectionSize())
            m_listLog->header()->setMinimumSectionSize(width);
    });
}

void CQuorvelFilePreviewDlg::ShowStatus(bool shown) {
    UiCall([this, shown] { m_staticStatus->setVisible(shown); });
}

void CQuorvelFilePreviewDlg::ShowProgress(bool shown) {
    m_progressTarget->flush();
    UiCall([this, shown] { m_progress->setVisible(shown); });
}

void CQuorvelFilePreviewDlg::ShowFinished() {
    UiCall([this] {
        m_btnStop->hide();
        m_btnNext->show();
    });
}

// Position `lowest`, then the range, as a progress bar takes them.
void CQuorvelFilePreviewDlg::SetBarRange(int lowest, int highest) {
    m_progressTarget->flush();
    UiCall([this, lowest, highest] {
        m_progress->setValue(std::clamp(lowest, m_progress->minimum(), m_progress->maximum()));
        m_progress->setRange(lowest, highest);
    });
}

// A position outside the range stops at its end, as a progress bar keeps it.
void CQuorvelFilePreviewDlg::SetBarPos(long long position) {
    m_progressTarget->flush();
    UiCall([this, position] {
        m_progress->setValue(
            int(std::clamp<long long>(position, m_progress->minimum(), m_progress->maximum())));
    });
}

int CQuorvelFilePreviewDlg::AddThumbnail(std::size_t i) {
    const std::vector<std::string>& images = GetApp().m_arrImageFiles;
    QImage picture;
    if (i < s_maxDistinctThumbnails)
        picture = platform::makeThumbnail(fromPath(images[i]));
    const int number = UiCall([this, &picture] {
        if (m_placeholder.isNull())
            m_placeholder = QIcon(QPixmap::fromImage(platform::makeThumbnail(QString())));
        const int k = m_listThumbnails->count();
        const QString text = QStringLiteral("Image%1").arg(k + 1);
        if (picture.isNull())
            m_listThumbnails->insertAtEnd(text, m_placeholder);
        else
            m_listThumbnails->insertAtEnd(text, picture);
        return k + 1;
    });
    SetBarPos(static_cast<long long>(i));
    return number;
}

// One navigation of the browser, watched from the worker: it ends when the
// browser has finished (or given up) loading the target.
struct CQuorvelFilePreviewDlg::PendingLoad {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool loaded = false;
    QMetaObject::Connection connection;
    QMetaObject::Connection ended; // the render process went: no load will come
};

// Navigations go one after the other: one asked for while the browser is
// still taking in the previous page (the waiting page of a small input) can
// be lost, and its end would then never come.
void CQuorvelFilePreviewDlg::Navigate(const std::string& path) {
    Navigate(QUrl::fromLocalFile(fromPath(path)));
}

void CQuorvelFilePreviewDlg::Navigate(const QUrl& target) {
    if (!m_browser)
        return;
    WaitForLoad();
    const auto load = std::make_shared<PendingLoad>();
    // Watching and navigating in one call, so that no end can be missed.
    UiCall([this, &load, &target] {
        load->connection =
            connect(m_browser->view()->page(), &QWebEnginePage::loadingChanged, m_browser,
                    [load, target](const QWebEngineLoadingInfo& info) {
                        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus ||
                            !sameFile(info.url(), target))
                            return;
                        std::lock_guard lock(load->mutex);
                        load->finished = true;
                        load->loaded = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus;
                        load->done.notify_all();
                    });
        load->ended =
            connect(m_browser, &platform::SimpleBrowser::renderProcessEnded, m_browser, [load] {
                std::lock_guard lock(load->mutex);
                load->finished = true;
                load->loaded = false;
                load->done.notify_all();
            });
        m_browser->navigateUrl(target);
    });
    m_pendingLoad = load;
}

bool CQuorvelFilePreviewDlg::WaitForLoad() {
    if (!m_pendingLoad)
        return false;
    const std::shared_ptr<PendingLoad> load = std::move(m_pendingLoad);
    bool loaded = false;
    {
        std::unique_lock lock(load->mutex);
        load->done.wait_for(lock, std::chrono::milliseconds(s_loadTimeoutMs),
                            [&load] { return load->finished; });
        loaded = load->loaded;
    }
    UiCall([&load] {
        QObject::disconnect(load->connection);
        QObject::disconnect(load->ended);
    });
    return loaded;
}

void CQuorvelFilePreviewDlg::WaitForPage() {
    if (!m_pendingLoad || WaitForLoad())
        return;
    UiCall([this] { ShowNoPreview(kPreviewNotLoadedText); });
}

// ---- The common start ---------------------------------------------------------

// The input must be a regular file (a FIFO would hold the salvage's open for
// ever); then the page shows that the worker runs and the running flag goes up.
bool CQuorvelFilePreviewDlg::StartRun() {
    if (!platform::isRegularFile(GetApp().m_strInputFile)) {
        MessageBox(QString::fromLatin1(kInvalidInputFile));
        return false;
    }
    UiCall([this] {
        m_staticStatus->show();
        m_btnNext->hide();
        m_btnStop->show();
    });
    GetApp().m_bProcessRunning = 1;
    return true;
}

// ---- Standard preview -----------------------------------------------------------

unsigned CQuorvelFilePreviewDlg::StandardPreviewThreadProc(CQuorvelFilePreviewDlg* page) {
    CQuorvelToolsMSWordRepProjApp& app = GetApp();
    const std::string input = app.m_strInputFile;
    if (!page->StartRun())
        return 0;

    page->SetStatusText(kPreviewRunningText);
    std::string waitPage;
    if (app.ExtractWaitPage(waitPage) && platform::exists(waitPage))
        page->Navigate(waitPage);
    std::string skeletonPackage;
    app.ExtractSkeletonPackage(skeletonPackage);

    const WorkFolders folders = makeWorkFolders(input);
    const std::string& work = folders.work;
    const std::string& inputFolder = folders.input;
    const std::string& skeletonFolder = folders.skeleton;

    page->ShowProgress(true);
    page->SetStatusText(kAnalyzingCorruptText);
    bool noSpace = false;
    bool documentWhole = true;
    if (!work.empty() && !UnpackPackages(input, skeletonPackage, inputFolder, skeletonFolder, page,
                                         &noSpace, &documentWhole)) {
        // Nothing salvaged stays behind with the failure page.
        app.DeleteFolderContents(inputFolder);
        app.DeleteFolderContents(skeletonFolder);
        page->SetStatusText(kAbortedText);
        const std::string_view text = kFailurePageText;
        const std::string message = app.WriteMessagePage(std::u16string(text.begin(), text.end()));
        if (!message.empty() && platform::exists(message))
            page->Navigate(message);
        page->WaitForPage(); // the watch goes before the worker does
        page->ShowFinished();
        page->ShowProgress(false);
        // The work folder stays: the browser shows a page from it.
        page->EndRun(app.m_bProcessRunning);
        return 0;
    }

    if (inputFolder.empty() || !platform::isRealFolder(inputFolder))
        return page->EndStandardAborted(input, InputFolderMissing(inputFolder));
    if (noSpace) // a part cut short: nothing is made of it
        return page->EndStandardAborted(input, StepResult::Failed(kReasonNoSpace));
    { // what the salvage found in the input's subfolder
        app.m_arrImageFiles.clear();
        page->SetStatusText(kExtractingImagesText);
        if (app.FindImageFiles(inputFolder)) {
            const std::size_t n = app.m_arrImageFiles.size();
            if (n > 0) {
                page->SetBarRange(0, 100);
                // Every image gets its thumbnail, a Stop notwithstanding.
                for (std::size_t i = 0; i < n; ++i)
                    page->AddThumbnail(i);
            }
            page->SetStatusText(kImagesDoneText);
            page->SetBarPos(100);
        }

        page->m_pDocXml.reset();
        page->m_pDocXml = std::make_unique<DocXml>();
        page->m_pDocXml->m_hProgressWnd = page;
        page->SetStatusText(kScanningText);
        if (!page->m_pDocXml->Open(inputFolder + "word/document.xml")) {
            page->m_pDocXml.reset();
            return page->EndStandardAborted(input, DocumentNotOpened(input, inputFolder));
        }
        DocXml& doc = *page->m_pDocXml;
        page->SetStatusText(kAnalyzingText);
        doc.ScanMarkers();
        page->SetStatusText(kPreparingText);
        doc.RemoveTableInnerMarkers();
        page->SetStatusText(kExtractingText);
        doc.ExtractItems(); // the writer reads the engine's own list
        // A damaged document of which no text is left has no rendition to
        // show. (After a Stop the page shows what was found by then.)
        const bool noText =
            app.m_bProcessRunning && !doc.Failed() && !doc.HasText() && doc.Damaged();
        page->SetStatusText(kWritingText);
        page->SetStatusText(kVerifyingText);
        const std::string rendition = inputFolder + "output.html";
        if (!noText)
            doc.WriteHtml(rendition, {kPreviewPageBytes, kPreviewPageItems, kPreviewCutText});
        if (doc.Failed() || noText) { // no whole rendition to show
            const std::string why = noText              ? std::string(kReasonNoText)
                                    : doc.OutOfMemory() ? std::string(kReasonNoMemory)
                                                        : CannotWriteTo(inputFolder);
            doc.Clear();
            if (doc.m_file.isOpen())
                doc.m_file.close();
            page->m_pDocXml.reset();
            return page->EndStandardAborted(input, StepResult::Failed(why));
        }

        // The rendition's file goes with the work folder below: the page must
        // be in the browser first.
        page->Navigate(rendition);
        page->WaitForPage();
        page->SetStatusText(documentWhole ? kPreviewCompletedText : kDamagedText);
        doc.Clear();
        if (doc.m_file.isOpen())
            doc.m_file.close();
        page->m_pDocXml.reset();
    }

    page->ShowFinished();
    page->SetBarPos(0);
    page->ShowProgress(false);
    app.DeleteTempFolder();
    page->EndRun(app.m_bProcessRunning);
    return 1;
}

// A Standard preview without a rendition: the page that says so, and why,
// takes the waiting page's place before the work folder goes.
unsigned CQuorvelFilePreviewDlg::EndStandardAborted(const std::string& inputFile,
                                                    const StepResult& why) {
    ShowFinished();
    SetBarPos(0);
    ShowProgress(false);
    const QString name = fromPath(GetApp().GetFileName(inputFile));
    Navigate(AbortedPageUrl(name, why));
    WaitForPage();
    GetApp().DeleteTempFolder();
    SetStatusText(kAbortedText);
    EndRun(GetApp().m_bProcessRunning);
    return 0;
}

// ---- Advanced preview -----------------------------------------------------------

unsigned CQuorvelFilePreviewDlg::AdvancedPreviewThreadProc(CQuorvelFilePreviewDlg* page) {
    CQuorvelToolsMSWordRepProjApp& app = GetApp();
    const std::string input = app.m_strInputFile;
    if (!page->StartRun())
        return 0;

    // The status line keeps its template text.
    page->AppendLog(QString::fromLatin1(kLogStarts));
    std::string skeletonPackage;
    app.ExtractSkeletonPackage(skeletonPackage);
    const WorkFolders folders = makeWorkFolders(input);
    const std::string& work = folders.work;
    const std::string& inputFolder = folders.input;
    const std::string& skeletonFolder = folders.skeleton;

    page->ShowProgress(true);
    page->SetStatusText(kAnalyzingCorruptText);
    bool noSpace = false;
    bool documentWhole = true;
    if (!work.empty())
        UnpackPackages(input, skeletonPackage, inputFolder, skeletonFolder, page, &noSpace,
                       &documentWhole);
    page->AppendLog(QString::fromLatin1(kLogRecoveringImages));

    if (noSpace) { // a part cut short: nothing is made of it
        page->ShowFinished();
        page->ShowProgress(false);
        page->SetStatusText(kAbortedText);
        page->AppendLog(AbortedMessage(StepResult::Failed(kReasonNoSpace)));
        app.DeleteTempFolder();
        page->EndRun(app.m_bProcessRunning);
        return 0;
    }
    if (inputFolder.empty() || !platform::isRealFolder(inputFolder)) {
        page->ShowStatus(false);
        page->ShowFinished();
        page->AppendLog(QString::fromLatin1(kLogNoData));
        app.DeleteTempFolder();
        page->EndRun(app.m_bProcessRunning);
        return 0; // the progress bar stays shown
    }

    app.m_arrImageFiles.clear();
    page->SetStatusText(kExtractingImagesText);
    if (app.FindImageFiles(inputFolder) && !app.m_arrImageFiles.empty()) {
        const std::size_t n = app.m_arrImageFiles.size();
        page->ShowProgress(true);
        page->SetBarRange(0, int(std::min<std::size_t>(n, INT_MAX)));
        for (std::size_t i = 0; i < n; ++i) {
            if (app.m_bProcessRunning == 0)
                break;
            const int number = page->AddThumbnail(i);
            page->AppendLog(QStringLiteral("Image%1 recovered...").arg(number));
        }
        page->SetBarPos(static_cast<long long>(n));
        page->SetStatusText(kImagesDoneText);
        page->ShowProgress(false);
    }

    page->m_pDocXml.reset();
    page->m_pDocXml = std::make_unique<DocXml>();
    page->m_pDocXml->m_hProgressWnd = page;
    page->SetStatusText(kScanningText);
    if (!page->m_pDocXml->Open(inputFolder + "word/document.xml")) {
        page->m_pDocXml.reset();
        page->ShowFinished();
        page->ShowProgress(false);
        page->SetStatusText(kAbortedText);
        page->AppendLog(AbortedMessage(DocumentNotOpened(input, inputFolder)));
        app.DeleteTempFolder();
        page->EndRun(app.m_bProcessRunning);
        return 0;
    }
    DocXml& doc = *page->m_pDocXml;
    page->SetStatusText(kAnalyzingText);
    doc.ScanMarkers();
    page->SetStatusText(kPreparingText);
    doc.RemoveTableInnerMarkers();
    page->SetStatusText(kExtractingText);
    // A scan that ran out of memory found only some of the paragraphs: no
    // package is made of them.
    if (doc.Failed()) {
        if (doc.m_file.isOpen())
            doc.m_file.close();
        return page->EndAdvancedAborted(StepResult::Failed(kReasonNoMemory));
    }
    const bool rebuilt = doc.RebuildPackage(inputFolder, skeletonFolder);
    if (doc.m_file.isOpen())
        doc.m_file.close();
    // A damaged document (by the salvage's account or by the engine's own) of
    // which the rebuild kept no text at all is no result. (After a Stop the
    // package holds what was found by then.)
    if (rebuilt && (!documentWhole || doc.Damaged()) && app.m_bProcessRunning &&
        !DocumentHoldsText(skeletonFolder + "word/document.xml"))
        return page->EndAdvancedAborted(StepResult::Failed(kReasonNoText));

    const std::string rebuiltFolder = work + "Rec_Dotx";
    platform::makeOwnFolder(rebuiltFolder);
    page->SetStatusText(kWritingText);
    page->SetStatusText(kVerifyingText);
    const std::string package = rebuiltFolder + "/RepFile.Dotx";
    platform::removeLink(package); // a link in its place is not written through
    const int zipped = DocXml::ZipFolder(package, skeletonFolder);
    page->m_pDocXml.reset();

    std::error_code ec;
    if (rebuilt && zipped != 0 && std::filesystem::is_regular_file(package, ec)) {
        // A package made of a document that the salvage could not read whole
        // is no plain success, as on the Standard page.
        const char* result = documentWhole ? kPreviewCompletedText : kDamagedText;
        page->SetStatusText(result);
        page->AppendLog(QString::fromLatin1(result));
    } else {
        // The rebuild (in the work folder) or the packing did not leave a whole package.
        page->SetStatusText(kAbortedText);
        page->AppendLog(AbortedMessage(StepResult::Failed(
            rebuilt ? CannotWriteTo(rebuiltFolder) : std::string(kReasonNoWorkFolder))));
    }
    page->ShowFinished();
    app.DeleteTempFolder();
    page->EndRun(app.m_bProcessRunning);
    return 1;
}

unsigned CQuorvelFilePreviewDlg::EndAdvancedAborted(const StepResult& why) {
    m_pDocXml.reset();
    SetStatusText(kAbortedText);
    AppendLog(AbortedMessage(why));
    ShowFinished();
    GetApp().DeleteTempFolder();
    EndRun(GetApp().m_bProcessRunning);
    return 1;
}

#include "pages/SaveFilesDlg.h"

#include "app/App.h"
#include "pages/AbortedPage.h"
#include "pages/FitToText.h"
#include "pages/OutputFolder.h"
#include "platform/Folders.h"
#include "platform/qt/FileDialogs.h"
#include "platform/qt/ReportList.h"
#include "resources/images/Images.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStringDecoder>

#include <algorithm>
#include <filesystem>
#include <locale.h>
#include <mutex>
#include <system_error>
#include <time.h>
#include <unistd.h>

namespace {

std::mutex& clockMutex() {
    static std::mutex mutex;
    return mutex;
}
std::function<std::time_t()>& clockOverride() {
    static std::function<std::time_t()> now;
    return now;
}

std::time_t currentTime() {
    std::lock_guard lock(clockMutex());
    return clockOverride() ? clockOverride()() : std::time(nullptr);
}

// The local time in `format`, with English month names and AM/PM whatever the
// user's locale says.
std::string formatStamp(const char* format, std::time_t when) {
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", locale_t(0));
    struct tm local {};
    if (!::localtime_r(&when, &local))
        return {};
    char buffer[64];
    const std::size_t n = cLocale ? ::strftime_l(buffer, sizeof buffer, format, &local, cLocale)
                                  : ::strftime(buffer, sizeof buffer, format, &local);
    return std::string(buffer, n);
}

// Upper-cases a file name: every letter when the name is UTF-8 text, else
// (a name of other bytes) the ASCII letters alone, so no byte is lost.
std::string upperCased(const std::string& name) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(QByteArrayView(name.data(), qsizetype(name.size())));
    if (!decoder.hasError())
        return text.toUpper().toStdString();
    std::string result = name;
    for (char& c : result)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return result;
}

QString fromPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string toPath(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

// Removes the output folder of a file that got no result when it holds
// nothing but the empty folders the run made ("Images" and the folder
// itself): rmdir takes only an empty folder, never a file or a link.
void removeIfEmpty(const std::string& outputFolder) {
    ::rmdir((outputFolder + "Images").c_str());
    ::rmdir(outputFolder.c_str());
}

// Appends a heading and the first kMaxListedFailures of `items`, with the
// count of the rest, after a blank line.
void appendList(QStringList& lines, const char* heading, const QStringList& items) {
    if (items.isEmpty())
        return;
    lines << QString() << QString::fromLatin1(heading);
    const qsizetype listed = std::min<qsizetype>(items.size(), kMaxListedFailures);
    lines << items.mid(0, listed);
    if (items.size() > listed)
        lines << QString::fromLatin1(kFileListMoreFailures).arg(items.size() - listed);
}

// The images folder of an output folder, as the messages show it.
std::string imagesFolderOf(const std::string& outputFolder) {
    return outputFolder + "Images";
}

// The line that a single file's final message ends with when the file got
// no result but its images were saved: how many and where. Empty otherwise.
QString imagesSavedLine(const SaveSteps& steps, const std::string& outputFolder) {
    if (outputFolder.empty() || steps.ImagesSaved() == 0)
        return QString();
    return QStringLiteral("\n\n") + QString::fromLatin1(kImagesSavedText)
                                        .arg(steps.ImagesSaved())
                                        .arg(fromPath(imagesFolderOf(outputFolder)));
}

QStringList paths(const std::vector<std::string>& inputs) {
    QStringList list;
    for (const std::string& input : inputs)
        list << fromPath(input);
    return list;
}

} // namespace

CQuorvelSaveFilesDlg::CQuorvelSaveFilesDlg(QWidget* parent) : PageFrame(parent) {
    setObjectName(QStringLiteral("IDD_SAVE_FILES_DIALOG"));
    AddBanner();
    AddGroupBox(QString::fromLatin1(kSaveGroupText), 34, 106, 449, 57);
    m_editDestFolder = AddEdit("IDC_EDIT_DEST_FOLDER", 43, 123, 394, 16);
    m_btnBrowseDest = AddButton("IDC_BTN_BROWSE_DEST", QStringLiteral("...."), 443, 123, 33, 18);
    m_chkSaveImages = AddCheckBox("IDC_CHECK_SAVE_IMAGES", QStringLiteral("Save recovered images"),
                                  46, 146, 91, 10);
    m_staticProcessing = AddStatic("IDC_STATIC_PROCESSING", QString(), 38, 171, 450, 20);
    m_staticProcessing->setWordWrap(true);
    m_progress = AddProgress("IDC_PROGRESS", 35, 197, 450, 11);
    m_staticStatus =
        AddStatic("IDC_STATIC_STATUS", QString::fromLatin1(kStatusTemplateText), 39, 212, 222, 15);
    m_statusLine = m_staticStatus->geometry();
    m_btnHelp = AddMenuButton("IDC_BTN_HELP", QStringLiteral("Help"), 5, 278, 55, 18);
    m_btnHome = AddButton("IDC_BTN_HOME", QStringLiteral("Home"), 65, 278, 55, 18);
    m_btnBack = AddButton("IDC_BTN_BACK", QStringLiteral("Back"), 340, 278, 55, 18);
    m_btnStop = AddButton("IDC_BTN_STOP", QStringLiteral("Stop"), 399, 278, 55, 18);
    m_btnSave = AddButton("IDC_BTN_SAVE", QStringLiteral("Save"), 400, 278, 55, 18);
    m_btnClose = AddButton("IDCANCEL", QStringLiteral("Close"), 460, 278, 55, 18);
    m_btnMinimize = AddIconButton("IDC_BTN_MINIMIZE", 483, 0, 18, 14);
    m_btnCloseCaption = AddIconButton("IDC_BTN_CLOSE_CAPTION", 501, 0, 18, 14);

    SetProgressBar(m_progress);

    ConnectFrameButtons(m_btnHelp, m_btnClose, m_btnMinimize, m_btnCloseCaption, m_btnBack,
                        m_btnHome);
    connect(m_btnSave, &QAbstractButton::clicked, this, &CQuorvelSaveFilesDlg::OnBnClickedSave);
    connect(m_btnStop, &QAbstractButton::clicked, this, &CQuorvelSaveFilesDlg::OnBnClickedStop);
    connect(m_btnBrowseDest, &QAbstractButton::clicked, this,
            &CQuorvelSaveFilesDlg::OnBnClickedBrowseDest);
}

// The page is never destroyed while its worker runs (every way there is
// refused meanwhile). Should it happen all the same, the worker is asked to
// stop and the page waits for it with the event loop running, since the
// worker may be waiting for this thread.
CQuorvelSaveFilesDlg::~CQuorvelSaveFilesDlg() {
    m_worker.stopAndWait(GetApp().m_bProcessRunning);
}

bool CQuorvelSaveFilesDlg::OnInitDialog() {
    SetUpFrameButtons(m_btnHelp, m_btnClose,
                      {{m_btnBack, FrameButton::Back},
                       {m_btnStop, FrameButton::Stop},
                       {m_btnHome, FrameButton::Home}},
                      m_btnMinimize, m_btnCloseCaption);
    SetUpButton(m_btnSave, IDB_PNG_SAVE, IDB_PNG_SAVE_HOT,
                QStringLiteral("Click save button to save the repaired file."));
    m_btnStop->hide();

    m_progress->hide();
    m_progress->setValue(0);
    m_staticProcessing->hide();
    m_staticStatus->hide();
    m_chkSaveImages->setChecked(true);
    // The caption is wider in the style's font than the layout's 91 units
    // allow; the box grows to the right so that it shows whole.
    m_chkSaveImages->resize(std::max(m_chkSaveImages->width(), m_chkSaveImages->sizeHint().width()),
                            m_chkSaveImages->height());
    GetApp().DeleteTempFolder();
    SetPageText();
    return true;
}

bool CQuorvelSaveFilesDlg::IsProcessRunning() const {
    // After Stop the flag is down while the worker still finishes its file;
    // the page stays refused until the worker has ended.
    return GetApp().m_bProcessRunning != 0 || m_worker.alive();
}

// ---- Time stamps and output folders ----------------------------------------

void CQuorvelSaveFilesDlg::SetTimeSource(std::function<std::time_t()> now) {
    std::lock_guard lock(clockMutex());
    clockOverride() = std::move(now);
}

std::string CQuorvelSaveFilesDlg::OutputFolderPath(const std::string& destination,
                                                   const std::string& inputFile,
                                                   const char* stampFormat, std::time_t when) {
    std::string folder = destination;
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    // Only the new folder's own name is upper-cased: the destination is a
    // path of a case-sensitive file system and must stay as the user gave it.
    folder += upperCased(GetApp().GetFileName(inputFile) + formatStamp(stampFormat, when));
    return folder + '/';
}

std::string CQuorvelSaveFilesDlg::MakeOutputFolder(const std::string& inputFile,
                                                   const char* stampFormat, std::string& failure) {
    const std::string destination = toPath(UiCall([this] { return m_editDestFolder->text(); }));
    const std::string folder = OutputFolderPath(destination, inputFile, stampFormat, currentTime());
    return MakeNewOutputFolder(folder, failure);
}

// ---- Save, Stop, Browse --------------------------------------------------------

void CQuorvelSaveFilesDlg::OnBnClickedSave() {
    // One worker at a time: a Save that arrives before the running worker has
    // hidden the button starts nothing.
    if (m_worker.alive())
        return;
    // What the last run said is over: it must not stand beside a refusal.
    m_staticStatus->clear();
    m_staticStatus->hide();
    // A destination must be an existing folder; a file of that name would
    // take no output folder, and the run would report a success that wrote
    // nothing.
    std::error_code ec;
    if (!std::filesystem::is_directory(toPath(m_editDestFolder->text()), ec)) {
        MessageBox(QString::fromLatin1(kInvalidDestination));
        return;
    }
    const auto proc = GetApp().m_nInputKind == INPUT_SINGLE_FILE ? &SaveSingleFileThreadProc
                                                                 : &SaveFileListThreadProc;
    // Starts nothing when no thread could be had.
    m_worker.start([this, proc] { proc(this); });
}

void CQuorvelSaveFilesDlg::OnBnClickedStop() {
    AskToStop(GetApp().m_bProcessRunning);
}

void CQuorvelSaveFilesDlg::OnBnClickedBrowseDest() {
    if (IsProcessRunning()) {
        MessageBox(QString::fromLatin1(kWaitRefusal));
        return;
    }
    const QString chosen =
        platform::pickFolderDialog(this, QString::fromLatin1(kSaveGroupText)).trimmed();
    std::error_code ec;
    if (!chosen.isEmpty() && std::filesystem::is_directory(toPath(chosen), ec))
        m_editDestFolder->setText(chosen);
}

// ---- The steps' hooks --------------------------------------------------------------

void CQuorvelSaveFilesDlg::SetStatusText(std::string_view text) {
    const QString qtext = QString::fromUtf8(text.data(), qsizetype(text.size()));
    UiCall([this, &qtext] {
        // The bar shows how far the step has come when its text changes.
        m_progressTarget->flush();
        m_staticStatus->setText(qtext);
        // As wide as the text needs, up to the progress bar's right edge.
        widenLabelToText(m_staticStatus, m_statusLine,
                         m_progress->geometry().x() + m_progress->geometry().width());
        emit StatusTextChanged(qtext);
    });
}

bool CQuorvelSaveFilesDlg::IsSaveImagesChecked() {
    return UiCall([this] { return m_chkSaveImages->isChecked(); });
}

// ---- The workers -------------------------------------------------------------------

void CQuorvelSaveFilesDlg::ShowRunning() {
    UiCall([this] {
        m_editDestFolder->setEnabled(false);
        m_chkSaveImages->setEnabled(false);
        m_btnSave->hide();
        m_btnStop->show();
        m_staticProcessing->show();
        // Until the first step text arrives.
        const QString text = QString::fromLatin1(kStatusTemplateText);
        m_staticStatus->setText(text);
        m_staticStatus->show();
        emit StatusTextChanged(text);
    });
}

void CQuorvelSaveFilesDlg::ShowIdle() {
    UiCall([this] {
        m_btnStop->hide();
        m_btnSave->show();
        m_progress->hide();
        m_editDestFolder->setEnabled(true);
        m_chkSaveImages->setEnabled(true);
        m_staticProcessing->hide();
    });
}

void CQuorvelSaveFilesDlg::SetProcessingText(const std::string& inputFile, int number, int count) {
    const QString text =
        QString::fromLatin1(kProcessingText).arg(fromPath(inputFile)).arg(number).arg(count);
    UiCall([this, &text] { m_staticProcessing->setText(text); });
}

StepResult CQuorvelSaveFilesDlg::RunStep(const std::string& inputFile,
                                         const std::string& outputFolder) {
    try {
        switch (GetApp().m_nRecoveryMode) {
        case RECOVERY_MODE_STANDARD:
            return SaveStandard(inputFile, outputFolder);
        case RECOVERY_MODE_ADVANCED:
            return SaveAdvanced(inputFile, outputFolder);
        default:
            return StepResult::Failed(kReasonNoMode);
        }
    } catch (...) {
        // Only allocations throw inside the steps.
        return StepResult::Failed(kReasonNoMemory);
    }
}

// A batch's count line with the count of the files whose images alone were
// saved, before its last ".": every folder the run left is accounted for.
static QString withImagesOnly(QString line, const CQuorvelSaveFilesDlg::BatchReport& report) {
    if (report.imagesOnly.empty())
        return line;
    if (line.endsWith(QLatin1Char('.')))
        line.chop(1);
    return line + QString::fromLatin1(kFileListImagesOfMore).arg(report.imagesOnly.size()) +
           QLatin1Char('.');
}

QString CQuorvelSaveFilesDlg::FileListSummary(const BatchReport& report) {
    QStringList lines;
    if (report.stopped)
        lines << withImagesOnly(
            QString::fromLatin1(kStoppedText).arg(report.recovered).arg(report.rows), report);
    else if (!report.failed.empty() || !report.imagesOnly.empty())
        lines << withImagesOnly(
            QString::fromLatin1(kFileListRecoveredCount).arg(report.recovered).arg(report.taken),
            report);
    else
        lines << QString::fromLatin1(kFileListDone);
    QStringList failed;
    for (const FailedFile& f : report.failed)
        failed << fromPath(f.input) + QStringLiteral(": ") + fromPath(f.reason);
    appendList(lines, kFileListFailedHeading, failed);
    appendList(lines, kFileListDamagedHeading, paths(report.damaged));
    QStringList incomplete;
    for (const FailedFile& f : report.incomplete)
        incomplete << fromPath(f.input) + QStringLiteral(": ") + fromPath(f.reason);
    appendList(lines, kFileListIncompleteHeading, incomplete);
    appendList(lines, kFileListNotProcessedHeading, paths(report.notProcessed));
    QStringList imagesOnly;
    for (const FailedFile& f : report.imagesOnly)
        imagesOnly << fromPath(f.input) + QStringLiteral(": ") + fromPath(f.reason);
    appendList(lines, kFileListImagesHeading, imagesOnly);
    return lines.join(QLatin1Char('\n'));
}

QString CQuorvelSaveFilesDlg::FileListStatus(const BatchReport& report) {
    if (report.stopped)
        return withImagesOnly(
            QString::fromLatin1(kStoppedText).arg(report.recovered).arg(report.rows), report);
    if (!report.failed.empty() || !report.imagesOnly.empty())
        return withImagesOnly(
            QString::fromLatin1(kFileListPartlyDone).arg(report.recovered).arg(report.taken),
            report);
    return QString::fromLatin1(kCompletedText);
}

unsigned CQuorvelSaveFilesDlg::SaveSingleFileThreadProc(CQuorvelSaveFilesDlg* page) {
    CQuorvelToolsMSWordRepProjApp& app = GetApp();
    const std::string input = app.m_strInputFile;
    std::string noFolder;
    const std::string outputFolder = page->MakeOutputFolder(input, kSingleFileStamp, noFolder);
    app.m_bProcessRunning = 1;
    page->ShowRunning();
    page->SetProcessingText(input, 1, 1);
    page->BeginRunScale(1);
    page->BeginFileScale(0);
    page->UiCall([page] { page->m_progress->show(); });

    // Without a folder of its own the step does not run: nothing is written
    // into a folder that someone else made or a link leads to.
    const StepResult result =
        outputFolder.empty() ? StepResult::Failed(noFolder) : page->RunStep(input, outputFolder);
    // Stop lowers the flag; nothing else does while the run goes on.
    const bool stopped = app.m_bProcessRunning == 0;
    if (result.written()) {
        page->EndRunScale(!stopped);     // full when the run went to its end
        page->m_progressTarget->flush(); // the bar keeps the last position sent
        const QString said = stopped ? QString::fromLatin1(kStoppedText).arg(1).arg(1)
                                     : QString::fromLatin1(kCompletedText);
        page->SetStatusText(said.toStdString());
        page->ShowIdle();
        page->EndRun(app.m_bProcessRunning);
        QString message = stopped ? said : QString::fromLatin1(kSingleFileDone);
        if (result.damaged)
            message += QStringLiteral("\n\n") + QString::fromLatin1(kDamagedText);
        if (!result.incompleteParts.empty())
            message += QStringLiteral("\n\n") +
                       QString::fromLatin1(kIncompletePartsText)
                           .arg(fromPath(IncompletePartsList(result.incompleteParts)));
        page->MessageBox(message);
        return 1;
    }
    const QString images = imagesSavedLine(*page, outputFolder);
    if (!outputFolder.empty())
        removeIfEmpty(outputFolder);
    page->EndRunScale(false);
    page->m_progressTarget->flush(); // no late update may override the 0 below
    page->UiCall([page] {
        page->m_editDestFolder->setEnabled(true);
        page->m_chkSaveImages->setEnabled(true);
        page->m_btnStop->hide();
        page->m_btnSave->show();
        page->m_progress->setValue(0);
        page->m_progress->hide();
    });
    // A Stop before the document was salvaged is no failure: it is said as a stop.
    const QString stopText = QString::fromLatin1(kStoppedText).arg(0).arg(1);
    page->SetStatusText(result.stopped() ? stopText.toStdString() : std::string(kAbortedText));
    page->UiCall([page] { page->m_staticProcessing->hide(); });
    page->EndRun(app.m_bProcessRunning);
    page->MessageBox((result.stopped() ? stopText : AbortedMessage(result)) + images);
    return 0;
}

unsigned CQuorvelSaveFilesDlg::SaveFileListThreadProc(CQuorvelSaveFilesDlg* page) {
    CQuorvelToolsMSWordRepProjApp& app = GetApp();
    platform::ReportList* list = app.m_pFileListCtrl;
    // Counted once: rows added or removed later are not seen.
    const int rows = list ? list->count() : 0;
    app.m_bProcessRunning = 1;
    page->ShowRunning();
    page->BeginRunScale(rows);
    page->UiCall([page] { page->m_progress->show(); });

    BatchReport report;
    report.rows = rows;
    for (int row = 0; row < rows && app.m_bProcessRunning; ++row) {
        const std::string input = toPath(list->text(row));
        page->SetProcessingText(input, row + 1, rows);
        page->BeginFileScale(row);
        std::string noFolder;
        const std::string outputFolder = page->MakeOutputFolder(input, kFileListStamp, noFolder);
        const StepResult result = outputFolder.empty() ? StepResult::Failed(noFolder)
                                                       : page->RunStep(input, outputFolder);
        ++report.taken;
        if (result.written()) {
            ++report.recovered;
            if (result.damaged)
                report.damaged.push_back(input);
            if (!result.incompleteParts.empty())
                report.incomplete.push_back({input, IncompletePartsList(result.incompleteParts)});
            continue;
        }
        if (outputFolder.empty()) {
            report.failed.push_back({input, result.reason});
            continue;
        }
        if (page->ImagesSaved() > 0)
            report.imagesOnly.push_back({input, imagesFolderOf(outputFolder)});
        removeIfEmpty(outputFolder);
        if (result.failed())
            report.failed.push_back({input, result.reason}); // the batch goes on
        else
            report.notProcessed.push_back(input); // Stop came before its result
    }
    report.stopped = app.m_bProcessRunning == 0;
    for (int row = report.taken; row < rows; ++row)
        report.notProcessed.push_back(toPath(list->text(row)));

    page->EndRunScale(!report.stopped);
    page->m_progressTarget->flush();
    page->SetStatusText(FileListStatus(report).toStdString());
    page->ShowIdle();
    page->EndRun(app.m_bProcessRunning);
    page->MessageBox(FileListSummary(report));
    return 1;
}

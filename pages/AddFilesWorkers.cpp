// The add and search workers of the file-list page: each shows its dialog,
// then appends the new paths to the end of the page's list in order, with
// progress, a notice for a file that does not exist and a notice with "Do not
// show again" for a file that is listed already, and polls the page's running
// flag so that Stop ends the action. They change the page's controls only
// through blocking calls onto the user-interface thread.
#include "pages/AddMultipleFilesDlg.h"

#include "platform/File.h"
#include "platform/Folders.h"
#include "platform/qt/FileDialogs.h"
#include "platform/qt/ReportList.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QSet>

#include <algorithm>
#include <mutex>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::mutex& observerMutex() {
    static std::mutex mutex;
    return mutex;
}
std::function<void(const fs::path&)>& searchObserver() {
    static std::function<void(const fs::path&)> observer;
    return observer;
}

// The entries of one folder; a folder whose listing fails, even for want of
// memory, yields nothing and the walk goes on with the next entry.
std::vector<platform::FolderEntry> listOrNothing(const fs::path& folder) {
    try {
        return platform::listFolder(folder);
    } catch (const std::exception&) {
        return {};
    }
}

void notifySearchObserver(const fs::path& folder) {
    std::function<void(const fs::path&)> observer;
    {
        std::lock_guard lock(observerMutex());
        observer = searchObserver();
    }
    if (observer)
        observer(folder);
}

QString fromPath(const fs::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

fs::path toPath(const QString& text) {
    return fs::path(QFile::encodeName(text).toStdString());
}

// The rows of the list as keys compared without regard to letter case. During
// an action the rows change only through its own insertion loop (every other
// change of the list is refused meanwhile), so a set taken when the loop
// starts and kept along with each insertion answers exactly as reading the
// text of every row for every candidate would, without costing rows times
// candidates.
class ListedPaths {
public:
    // Takes the rows of `list` (user-interface thread).
    void addRows(const platform::ReportList& list) {
        const int rows = list.count();
        for (int row = 0; row < rows; ++row)
            add(list.text(row));
    }
    bool contains(const QString& path) const { return m_keys.contains(path.toCaseFolded()); }
    void add(const QString& path) { m_keys.insert(path.toCaseFolded()); }

private:
    QSet<QString> m_keys;
};

} // namespace

void CQuorvelAddMultipleFilesDlg::SetSearchObserver(std::function<void(const fs::path&)> observer) {
    std::lock_guard lock(observerMutex());
    searchObserver() = std::move(observer);
}

// ---- Busy and idle -----------------------------------------------------------

void CQuorvelAddMultipleFilesDlg::EnterBusyState(bool emptyFoundFiles) {
    m_bRunning = 1;
    UiCall([this, emptyFoundFiles] {
        m_btnStop->show();
        m_btnNext->hide();
        m_staticStatus->show();
        m_staticCurrentFile->show();
        m_staticCountLabel->hide();
        m_staticCount->hide();
        if (emptyFoundFiles)
            m_arrFoundFiles.clear();
        m_progress->show();
    });
}

void CQuorvelAddMultipleFilesDlg::EnterIdleState() {
    EndRun(m_bRunning);
    UiCall([this] {
        m_progress->hide();
        m_btnStop->hide();
        m_btnNext->show();
        m_staticStatus->hide();
        m_staticCurrentFile->hide();
        UpdateCountDisplay();
    });
}

void CQuorvelAddMultipleFilesDlg::SetProgressRange(int highest) {
    UiCall([this, highest] { m_progress->setRange(0, highest); });
}

// A position past the end puts the bar at its end.
void CQuorvelAddMultipleFilesDlg::SetProgressPos(int position) {
    UiCall([this, position] {
        m_progress->setValue(std::clamp(position, m_progress->minimum(), m_progress->maximum()));
    });
}

// ---- The insertion loop ---------------------------------------------------------

// Rows accepted by the loop on their way to the list. Consecutive rows travel
// to the user-interface thread together, once about every 30 ms, and the bar,
// the current-file line and the scrolling follow the last row of each trip:
// the page repaints once per trip, which costs milliseconds, so a search that
// finds thousands of files fills the list in a moment instead of minutes, and
// no trip holds the user-interface thread for long. The list, the bar and the
// line end exactly as they would row by row. A message box sends the rows
// before it first, so the user sees every row that came before the file the
// box names.
class CQuorvelAddMultipleFilesDlg::PendingRows {
public:
    explicit PendingRows(CQuorvelAddMultipleFilesDlg* page) : m_page(page) { m_sinceSent.start(); }
    void add(const QString& path, int k) {
        m_rows.push_back({path, k});
        if (m_rows.size() >= kMaxRows || m_sinceSent.hasExpired(kIntervalMs))
            send();
    }
    void send() {
        if (!m_rows.empty())
            m_page->UiCall([this] {
                platform::ReportList* list = m_page->m_listFiles;
                for (const Row& row : m_rows)
                    list->insertAtEnd(row.path);
                const Row& last = m_rows.back();
                m_page->m_progress->setValue(std::min(last.k, m_page->m_progress->maximum()));
                m_page->m_staticCurrentFile->setText(last.path);
                // The last row added comes wholly into view, so that the
                // end of a long list shows (bringing only the row above it
                // left the last file hidden below the edge).
                list->ensureVisible(list->count() - 1);
            });
        m_rows.clear();
        m_sinceSent.restart();
    }

private:
    static constexpr std::size_t kMaxRows = 1000;
    static constexpr qint64 kIntervalMs = 30;
    struct Row {
        QString path;
        int k;
    };
    CQuorvelAddMultipleFilesDlg* m_page;
    std::vector<Row> m_rows;
    QElapsedTimer m_sinceSent;
};

void CQuorvelAddMultipleFilesDlg::InsertCandidates(const QStringList& candidates,
                                                   bool pathInInvalidText) {
    ListedPaths listed;
    UiCall([this, &listed] { listed.addRows(*m_listFiles); });
    PendingRows rows(this);
    // "Do not show again" holds for the rest of this action only.
    bool duplicatesSuppressed = false;
    int k = 0;
    for (const QString& path : candidates) {
        ++k;
        if (listed.contains(path)) {
            if (duplicatesSuppressed)
                continue;
            rows.send();
            int checkResult = 0;
            const int button = platform::messageBoxWithCheck(
                nullptr, QString::fromLatin1(kAlreadyListed).arg(path),
                platform::MB_ICONINFORMATION, &checkResult);
            if (button == platform::IDOK && checkResult == platform::IDOK)
                duplicatesSuppressed = true;
            continue;
        }
        if (m_bRunning == 0)
            break; // Stop was answered with Yes
        if (path.isEmpty() || !platform::isRegularFile(toPath(path))) {
            rows.send();
            const QString invalid = QString::fromLatin1(kFileNotValid);
            MessageBox(pathInInvalidText ? path + invalid : invalid);
            continue;
        }
        rows.add(path, k);
        listed.add(path);
    }
    rows.send(); // also after a Stop: the rows accepted before it stay
}

// ---- Add files --------------------------------------------------------------------

unsigned CQuorvelAddMultipleFilesDlg::AddFilesThreadProc(CQuorvelAddMultipleFilesDlg* page) {
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogRequest::Kind::OpenFiles;
    request.filter = QString::fromLatin1(kAddFilesFilter);
    request.defaultSuffix = QString::fromLatin1(kAddFilesExtension);
    request.initialName = QStringLiteral("*.Dotx");
    const QStringList chosen = platform::openFilesDialog(request);
    if (!chosen.isEmpty()) {
        page->EnterBusyState(false);
        const int n = int(chosen.size());
        page->SetProgressRange(n);
        page->SetProgressPos(0);
        page->InsertCandidates(chosen, false);
        page->SetProgressPos(n);
    }
    // Also after a cancelled dialog: the count display matches the list.
    page->EnterIdleState();
    return 1;
}

// ---- Search files ------------------------------------------------------------------

unsigned CQuorvelAddMultipleFilesDlg::SearchFilesThreadProc(CQuorvelAddMultipleFilesDlg* page) {
    const QString picked =
        platform::pickFolderDialog(page, QString::fromLatin1(kSearchFolderTitle));
    if (picked.isEmpty())
        return 1; // cancelled: the page stays exactly as it was
    // The path as picked; white space around it is stripped only when that
    // names no folder, since a Linux folder name may end with a blank.
    std::error_code ec;
    fs::path folder = toPath(picked);
    if (!fs::is_directory(folder, ec)) {
        folder = toPath(picked.trimmed());
        if (!fs::is_directory(folder, ec))
            return 1;
    }

    page->EnterBusyState(true);
    page->SetProgressPos(0);
    const int total = page->SearchFolder(folder, QString::fromLatin1(kAddFilesExtension));
    const int n = int(page->m_arrFoundFiles.size());
    page->SetProgressRange(n);
    page->InsertCandidates(page->m_arrFoundFiles, true);
    page->EndRun(page->m_bRunning);
    page->UiCall([page] { page->m_btnStop->hide(); });
    page->SetProgressPos(total); // never below n: the bar stands at its end
    page->EnterIdleState();
    return 1;
}

// Depth first in name order: a subfolder's files come where the subfolder is
// met, before the entries of its parent that follow it. Symbolic links are
// passed over, to files and folders alike, so the walk stays inside the
// picked tree and never loops; so are entries that are not regular files
// (a pipe or a device would block whoever opens it later). The running flag
// is tested before every entry: after Stop the walk ends at once at every
// level. The levels are kept on a stack of their own rather than the thread's,
// so the depth of the tree does not matter.
int CQuorvelAddMultipleFilesDlg::SearchFolder(const fs::path& folder, const QString& extension) {
    struct Level {
        std::vector<platform::FolderEntry> entries;
        std::size_t next = 0;
    };
    std::vector<Level> levels;
    try {
        notifySearchObserver(folder);
        levels.push_back({listOrNothing(folder)});
        while (!levels.empty()) {
            Level& level = levels.back();
            if (m_bRunning == 0 || level.next >= level.entries.size()) {
                levels.pop_back();
                continue;
            }
            const platform::FolderEntry entry = std::move(level.entries[level.next++]);
            if (entry.isSymlink)
                continue;
            if (entry.isFolder) {
                notifySearchObserver(entry.path);
                levels.push_back({listOrNothing(entry.path)});
                continue;
            }
            const QString name = fromPath(entry.path.filename());
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            if (dot < 0 || name.mid(dot + 1).compare(extension, Qt::CaseInsensitive) != 0)
                continue;
            std::error_code ec;
            if (fs::symlink_status(entry.path, ec).type() != fs::file_type::regular)
                continue;
            m_arrFoundFiles.append(fromPath(entry.path));
            ++m_nFoundFiles;
        }
    } catch (const std::exception&) {
        // Out of memory while keeping a path: the walk ends with what it found.
    }
    return m_nFoundFiles;
}

/*
 * Shows the open-file, open-files and pick-folder dialogs through one replaceable service. Each
 * public function copies or builds a request with its kind set, and ask() runs it on the
 * user-interface thread, inside a KeepActiveWindow, against the installed service or, when none is
 * installed, a built-in QtFileDialogs. QtFileDialogs::show turns the request into the settings of
 * a QFileDialog and returns its selection, empty on cancel.
 */
#include "platform/qt/FileDialogs.h"

#include "platform/qt/ActiveWindow.h"
#include "platform/qt/UiThread.h"

#include <QFileDialog>

#include <atomic>

namespace platform {
namespace {

// Not owned; null means the built-in service. Atomic, so that the exchange and the load need no
// lock between threads.
std::atomic<FileDialogs*> g_installed{nullptr};

FileDialogs& service() {
    // Built on first use only; C++ runs a function-local static's initialisation once.
    static QtFileDialogs real;
    FileDialogs* installed = g_installed.load();
    return installed ? *installed : real;
}

QStringList ask(const FileDialogRequest& request) {
    return callOnUiThread([&request] {
        // Made on the UI thread just before the dialog, so its end gives the keyboard back to the
        // window that was active once the dialog has closed.
        const KeepActiveWindow keep;
        return service().show(request);
    });
}

} // namespace

QStringList toQtNameFilters(const QString& filter) {
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Parts come in name/pattern pairs: "Doc (*.docx)|*.docx;*.dotx||" splits into four parts and
    // gives "Doc (*.docx *.dotx)"; the empty second pair then stops the loop, and a last name with
    // no pattern part is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i].trimmed();
        const QString patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts).join(' ');
        if (name.isEmpty() && patterns.isEmpty())
            break;
        // The shown name ends in "(...)" as a rule; its patterns are replaced.
        if (name.endsWith(QLatin1Char(')'))) {
            // The last "(" is used, so "Doc (v2) (*.a)" keeps "Doc (v2)" as its shown name.
            const qsizetype open = name.lastIndexOf(QLatin1Char('('));
            if (open >= 0)
                name = name.left(open).trimmed();
        }
        result << QStringLiteral("%1 (%2)").arg(name, patterns);
    }
    return result;
}

QStringList QtFileDialogs::show(const FileDialogRequest& request) {
    QFileDialog dialog(request.owner.data(), request.title);
    // Qt's own widget dialog, which the application's style sheet reaches.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    switch (request.kind) {
    case FileDialogRequest::Kind::OpenFile:
        dialog.setFileMode(request.fileMustExist ? QFileDialog::ExistingFile
                                                 : QFileDialog::AnyFile);
        break;
    case FileDialogRequest::Kind::OpenFiles:
        dialog.setFileMode(QFileDialog::ExistingFiles);
        break;
    case FileDialogRequest::Kind::PickFolder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    if (request.kind != FileDialogRequest::Kind::PickFolder) {
        // Names are matched without regard to case, as the patterns are
        // written for files such as "Report.DOTX" and "report.dotx" alike.
        dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
        const QStringList filters = toQtNameFilters(request.filter);
        if (!filters.isEmpty())
            dialog.setNameFilters(filters);
        if (!request.defaultSuffix.isEmpty())
            dialog.setDefaultSuffix(request.defaultSuffix);
        // A wildcard initial name only repeats the filter.
        if (!request.initialName.isEmpty() && !request.initialName.contains(QLatin1Char('*')))
            dialog.selectFile(request.initialName);
    }
    // Any answer but Accepted gives the empty list that callers take as cancelled.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

FileDialogs* installFileDialogs(FileDialogs* installed) {
    return g_installed.exchange(installed);
}

QString openFileDialog(const FileDialogRequest& request) {
    // A copy, so the caller's request keeps its own kind.
    FileDialogRequest one = request;
    one.kind = FileDialogRequest::Kind::OpenFile;
    const QStringList chosen = ask(one);
    return chosen.isEmpty() ? QString() : chosen.first();
}

QStringList openFilesDialog(const FileDialogRequest& request) {
    FileDialogRequest many = request;
    many.kind = FileDialogRequest::Kind::OpenFiles;
    return ask(many);
}

QString pickFolderDialog(QWidget* owner, const QString& title) {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::PickFolder;
    request.owner = owner;
    request.title = title;
    const QStringList chosen = ask(request);
    return chosen.isEmpty() ? QString() : chosen.first();
}

} // namespace platform

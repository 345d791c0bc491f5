#pragma once
// The file dialogs: open one file, open several, pick a folder. Like the
// message boxes they are always shown on the user-interface thread (a worker
// that asks waits for the answer) and come from a replaceable service, so that
// tests install a scripted double that records each request and answers it.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace platform {

struct FileDialogRequest {
    enum class Kind { OpenFile, OpenFiles, PickFolder };
    Kind kind = Kind::OpenFile;
    QPointer<QWidget> owner; // null: no owner window
    QString title;           // empty: the dialog's own title
    // Filter in the "Name (*.a)|*.a|Other|*.b;*.c||" form of the pages;
    // toQtNameFilters turns it into the dialog's name filters.
    QString filter;
    QString defaultSuffix;
    QString initialName;
    bool fileMustExist = false;
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // Shows one dialog and returns the chosen paths (one for a single file or a
    // folder); empty when it was cancelled. Always called on the UI thread.
    virtual QStringList show(const FileDialogRequest& request) = 0;
};

// The QFileDialog service (Qt's own dialog, the same on every desktop).
class QtFileDialogs : public FileDialogs {
public:
    QStringList show(const FileDialogRequest& request) override;
};

// Installs a service (not owned) and returns the one it replaces; null
// restores the QFileDialog service.
FileDialogs* installFileDialogs(FileDialogs* service);

// Callable from any thread. Empty result: cancelled.
QString openFileDialog(const FileDialogRequest& request);
QStringList openFilesDialog(const FileDialogRequest& request);
QString pickFolderDialog(QWidget* owner, const QString& title);

// "Name (*.a)|*.a|Other|*.b;*.c||" -> {"Name (*.a)", "Other (*.b *.c)"}: each
// entry's shown name keeps its text, and the patterns in its last parentheses
// become the entry's patterns.
QStringList toQtNameFilters(const QString& filter);

} // namespace platform

#pragma once
// The wizard's message boxes: information icon with OK for notices, question
// icon with Yes and No for questions, all under one caption, answered with the
// id of the pressed button. A box is always shown on the user-interface thread;
// a worker that asks waits until it is closed.
//
// The boxes come from a replaceable service so that tests can install a
// scripted double that records each box and answers it.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QMessageBox;

namespace platform {

// Box types (combine one button set with one icon) and button ids.
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

inline constexpr char kMessageBoxCaption[] = "Quorvel Dotx Repair(Full) v2.0";
inline constexpr char kDoNotShowAgain[] = "Do not show again";

struct MessageBoxRequest {
    QPointer<QWidget> owner; // null: no owner window
    QString text;
    QString caption;
    unsigned type = MB_OK;
    QString checkBoxText; // empty: no check box
};

struct MessageBoxAnswer {
    int button = IDOK;
    bool checked = false; // the check box's state when the box closed
};

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Shows one box and returns when it is closed. Always called on the
    // user-interface thread.
    virtual MessageBoxAnswer show(const MessageBoxRequest& request) = 0;
    // Closes every box still open that `owner` shows with `text`, as if No (or
    // OK) had been pressed. Always called on the user-interface thread.
    virtual void dismiss(const QWidget* owner, const QString& text) = 0;
};

// The QMessageBox service.
class QtMessageBoxes : public MessageBoxes {
public:
    MessageBoxAnswer show(const MessageBoxRequest& request) override;
    void dismiss(const QWidget* owner, const QString& text) override;
};

// The box that the QMessageBox service shows for `request`, not yet shown.
std::unique_ptr<QMessageBox> makeMessageBox(const MessageBoxRequest& request);

// Installs a service (not owned) in place of the QMessageBox one and returns
// the one it replaces; null restores the QMessageBox service.
MessageBoxes* installMessageBoxes(MessageBoxes* service);

// Shows a box with the wizard's caption and returns the pressed button's id
// (IDOK, IDYES or IDNO). Callable from any thread.
int messageBox(QWidget* owner, const QString& text, unsigned type = MB_ICONINFORMATION);

// Closes the boxes of `owner` with `text` that are still open (a question
// that a finished run has made pointless): each returns as if No or OK had
// been pressed. Callable from any thread.
void dismissMessageBoxes(QWidget* owner, const QString& text);

// The form with a "Do not show again" check box. *checkResult receives the
// pressed button's id when the box was closed with the box ticked, else 0.
int messageBoxWithCheck(QWidget* owner, const QString& text, unsigned type, int* checkResult);

} // namespace platform

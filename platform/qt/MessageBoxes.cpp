/*
 * A request from any thread is passed to the user-interface thread and handed to the installed
 * service, or to a built-in QtMessageBoxes when none is installed. The Qt service keeps each box
 * it runs in a list, so dismiss can find it and close it from outside its modal loop.
 */
#include "platform/qt/MessageBoxes.h"

#include "platform/qt/ActiveWindow.h"
#include "platform/qt/UiThread.h"

#include <QCheckBox>
#include <QMessageBox>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace platform {
namespace {

// This is atomic so installMessageBoxes may swap the service from any thread; service() reads it
// on each call.
std::atomic<MessageBoxes*> g_installed{nullptr};

// The boxes the QMessageBox service has open, innermost last (user-interface
// thread only).
std::vector<QMessageBox*>& openBoxes() {
    static std::vector<QMessageBox*> boxes;
    return boxes;
}

// Keeps a box in the list of open ones while it runs.
class OpenBox {
public:
    explicit OpenBox(QMessageBox* box) : m_box(box) { openBoxes().push_back(box); }
    // The box is removed on every exit from show, so dismiss never meets a destroyed box.
    ~OpenBox() { std::erase(openBoxes(), m_box); }
    OpenBox(const OpenBox&) = delete;
    OpenBox& operator=(const OpenBox&) = delete;

private:
    QMessageBox* m_box;
};

MessageBoxes& service() {
    // This one is used whenever no service is installed, or after null is installed.
    static QtMessageBoxes real;
    MessageBoxes* installed = g_installed.load();
    return installed ? *installed : real;
}

MessageBoxAnswer ask(QWidget* owner, const QString& text, unsigned type, bool withCheck) {
    MessageBoxRequest request;
    request.owner = owner;
    request.text = text;
    request.caption = QString::fromLatin1(kMessageBoxCaption);
    request.type = type;
    if (withCheck)
        request.checkBoxText = QString::fromLatin1(kDoNotShowAgain);
    // The request lives on this stack while the caller waits, so capturing it by reference holds.
    return callOnUiThread([&request] {
        const KeepActiveWindow keep;
        return service().show(request);
    });
}

} // namespace

std::unique_ptr<QMessageBox> makeMessageBox(const MessageBoxRequest& request) {
    // Only the low four bits choose the buttons, and the icon follows from them: 0x24 gives a
    // question with Yes and No, 0x40 gives OK with information, and MB_ICONQUESTION alone gives
    // OK.
    const bool question = (request.type & 0xF) == MB_YESNO;
    auto box = std::make_unique<QMessageBox>(
        question ? QMessageBox::Question : QMessageBox::Information, request.caption, request.text,
        question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, request.owner.data());
    if (!request.checkBoxText.isEmpty())
        box->setCheckBox(new QCheckBox(request.checkBoxText, box.get()));
    return box;
}

MessageBoxAnswer QtMessageBoxes::show(const MessageBoxRequest& request) {
    const bool question = (request.type & 0xF) == MB_YESNO;
    const std::unique_ptr<QMessageBox> made = makeMessageBox(request);
    QMessageBox& box = *made;
    const OpenBox open(&box);
    box.exec();
    MessageBoxAnswer answer;
    // A box ended by done() has no clicked button, so it lands in default: No for a question, OK
    // for a notice.
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Yes:
        answer.button = IDYES;
        break;
    case QMessageBox::No:
        answer.button = IDNO;
        break;
    default:
        answer.button = question ? IDNO : IDOK;
        break;
    }
    answer.checked = box.checkBox() && box.checkBox()->isChecked();
    return answer;
}

void QtMessageBoxes::dismiss(const QWidget* owner, const QString& text) {
    // Closing a box ends its loop once control is back there; no box leaves
    // the list meanwhile, but a copy keeps the walk safe all the same.
    const std::vector<QMessageBox*> boxes = openBoxes();
    for (QMessageBox* box : boxes)
        if (box->parentWidget() == owner && box->text() == text)
            box->done(QMessageBox::No);
}

MessageBoxes* installMessageBoxes(MessageBoxes* installed) {
    return g_installed.exchange(installed);
}

int messageBox(QWidget* owner, const QString& text, unsigned type) {
    return ask(owner, text, type, false).button;
}

void dismissMessageBoxes(QWidget* owner, const QString& text) {
    callOnUiThread([owner, &text] { service().dismiss(owner, text); });
}

int messageBoxWithCheck(QWidget* owner, const QString& text, unsigned type, int* checkResult) {
    const MessageBoxAnswer answer = ask(owner, text, type, true);
    // Yes with the box ticked gives 6; with the box unticked it gives 0, whatever the button.
    if (checkResult)
        *checkResult = answer.checked ? answer.button : 0;
    return answer.button;
}

} // namespace platform

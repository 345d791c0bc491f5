#include "platform/qt/MessageBoxes.h"

#include "platform/qt/UiThread.h"

#include <QCheckBox>
#include <QMessageBox>

#include <atomic>

namespace platform {
namespace {

std::atomic<MessageBoxes*> g_installed{nullptr};

MessageBoxes& service() {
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
    return callOnUiThread([&request] { return service().show(request); });
}

} // namespace

MessageBoxAnswer QtMessageBoxes::show(const MessageBoxRequest& request) {
    const bool question = (request.type & 0xF) == MB_YESNO;
    QMessageBox box(question ? QMessageBox::Question : QMessageBox::Information, request.caption,
                    request.text, question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                    request.owner.data());
    if (!request.checkBoxText.isEmpty())
        box.setCheckBox(new QCheckBox(request.checkBoxText, &box));
    box.exec();
    MessageBoxAnswer answer;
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

MessageBoxes* installMessageBoxes(MessageBoxes* installed) {
    return g_installed.exchange(installed);
}

int messageBox(QWidget* owner, const QString& text, unsigned type) {
    return ask(owner, text, type, false).button;
}

int messageBoxWithCheck(QWidget* owner, const QString& text, unsigned type, int* checkResult) {
    const MessageBoxAnswer answer = ask(owner, text, type, true);
    if (checkResult)
        *checkResult = answer.checked ? answer.button : 0;
    return answer.button;
}

} // namespace platform

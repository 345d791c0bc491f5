#pragma once
// A message-box service for tests: records every box and answers it from a
// script (IDOK for notices and IDNO for questions when the script is empty).
// A box counts as open while whileOpen runs; one dismissed meanwhile answers
// as a closed box does (IDNO or IDOK), whatever the script says. Installed
// for the life of the object.

#include "platform/qt/MessageBoxes.h"
#include "platform/qt/UiThread.h"
#include "tests/qt/QtTestUtil.h"

#include <QMessageBox>

#include <algorithm>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace qttest {

struct ShownBox {
    QString owner; // the owner's object name; empty without owner
    bool hadOwner = false;
    QString text;
    QString caption;
    unsigned type = 0;
    QString checkBoxText;
    bool onUiThread = false;
};

class ScriptedMessageBoxes : public platform::MessageBoxes {
public:
    ScriptedMessageBoxes() : m_previous(platform::installMessageBoxes(this)) {}
    ~ScriptedMessageBoxes() override { platform::installMessageBoxes(m_previous); }

    // The answer to the next box not yet answered.
    void answer(int button, bool checked = false) {
        std::lock_guard lock(m_mutex);
        m_script.push_back({button, checked});
    }
    // Called while a box is "open", before it answers (runs on the UI thread).
    std::function<void(const ShownBox&)> whileOpen;

    std::vector<ShownBox> shown() const {
        std::lock_guard lock(m_mutex);
        return m_shown;
    }
    // The texts of the boxes that were dismissed while open, in that order.
    std::vector<QString> dismissed() const {
        std::lock_guard lock(m_mutex);
        return m_dismissed;
    }
    std::vector<QString> texts() const {
        std::vector<QString> result;
        for (const ShownBox& box : shown())
            result.push_back(box.text);
        return result;
    }

    platform::MessageBoxAnswer show(const platform::MessageBoxRequest& request) override {
        ShownBox box;
        box.hadOwner = !request.owner.isNull();
        box.owner = box.hadOwner ? request.owner->objectName() : QString();
        box.text = request.text;
        box.caption = request.caption;
        box.type = request.type;
        box.checkBoxText = request.checkBoxText;
        box.onUiThread = platform::onUiThread();
        platform::MessageBoxAnswer answer;
        answer.button =
            (request.type & 0xF) == platform::MB_YESNO ? platform::IDNO : platform::IDOK;
        {
            std::lock_guard lock(m_mutex);
            m_shown.push_back(box);
            if (!m_script.empty()) {
                answer = m_script.front();
                m_script.pop_front();
            }
        }
        OpenBox open{request.owner.data(), request.text};
        {
            std::lock_guard lock(m_mutex);
            m_open.push_back(&open);
        }
        if (whileOpen)
            whileOpen(box);
        std::lock_guard lock(m_mutex);
        std::erase(m_open, &open);
        if (open.dismissed)
            answer.button =
                (request.type & 0xF) == platform::MB_YESNO ? platform::IDNO : platform::IDOK;
        return answer;
    }

    void dismiss(const QWidget* owner, const QString& text) override {
        std::lock_guard lock(m_mutex);
        for (OpenBox* open : m_open)
            if (open->owner == owner && open->text == text && !open->dismissed) {
                open->dismissed = true;
                m_dismissed.push_back(text);
            }
    }

    // Saves a picture of `box` as the QMessageBox service shows it, owned by
    // `owner`, under the screenshot folder of the build.
    static bool saveScreenshot(const ShownBox& box, QWidget* owner, const QString& name) {
        platform::MessageBoxRequest request;
        request.owner = owner;
        request.text = box.text;
        request.caption = box.caption;
        request.type = box.type;
        request.checkBoxText = box.checkBoxText;
        const std::unique_ptr<QMessageBox> shown = platform::makeMessageBox(request);
        shown->show();
        if (!QTest::qWaitForWindowExposed(shown.get()))
            return false;
        return qttest::saveScreenshot(shown.get(), name);
    }

private:
    struct OpenBox {
        const QWidget* owner;
        QString text;
        bool dismissed = false;
    };

    platform::MessageBoxes* m_previous;
    mutable std::mutex m_mutex;
    std::deque<platform::MessageBoxAnswer> m_script;
    std::vector<ShownBox> m_shown;
    std::vector<OpenBox*> m_open;
    std::vector<QString> m_dismissed;
};

} // namespace qttest

#pragma once
// A message-box service for tests: records every box and answers it from a
// script (IDOK for notices and IDNO for questions when the script is empty).
// Installed for the life of the object.

#include "platform/qt/MessageBoxes.h"
#include "platform/qt/UiThread.h"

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
        if (whileOpen)
            whileOpen(box);
        return answer;
    }

private:
    platform::MessageBoxes* m_previous;
    mutable std::mutex m_mutex;
    std::deque<platform::MessageBoxAnswer> m_script;
    std::vector<ShownBox> m_shown;
};

} // namespace qttest

#pragma once
// A file-dialog service for tests: records every request and answers it from a
// script (cancelled when the script is empty). Installed for the life of the
// object.

#include "platform/qt/FileDialogs.h"
#include "platform/qt/UiThread.h"

#include <deque>
#include <mutex>
#include <vector>

namespace qttest {

struct ShownDialog {
    platform::FileDialogRequest request;
    bool onUiThread = false;
};

class ScriptedFileDialogs : public platform::FileDialogs {
public:
    ScriptedFileDialogs() : m_previous(platform::installFileDialogs(this)) {}
    ~ScriptedFileDialogs() override { platform::installFileDialogs(m_previous); }

    // The paths chosen in the next dialog (empty: cancelled).
    void answer(const QStringList& chosen) {
        std::lock_guard lock(m_mutex);
        m_script.push_back(chosen);
    }

    std::vector<ShownDialog> shown() const {
        std::lock_guard lock(m_mutex);
        return m_shown;
    }

    QStringList show(const platform::FileDialogRequest& request) override {
        std::lock_guard lock(m_mutex);
        m_shown.push_back({request, platform::onUiThread()});
        if (m_script.empty())
            return {};
        QStringList chosen = m_script.front();
        m_script.pop_front();
        return chosen;
    }

private:
    platform::FileDialogs* m_previous;
    mutable std::mutex m_mutex;
    std::deque<QStringList> m_script;
    std::vector<ShownDialog> m_shown;
};

} // namespace qttest

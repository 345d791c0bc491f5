// The application object of a widget test binary: made before the first test
// runs (after GoogleTest has read its flags, so listing tests needs no
// display) and styled like the program. The binary's main and its watchdog are
// those of tests/common/TestMain.cpp.
#include "platform/qt/BlackStyle.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Headless unless the caller chose a platform; WebEngine runs as root only
        // without its sandbox.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
        platform::applyBlackStyle(*m_app);
    }
    // Before the static objects of the process go.
    void TearDown() override { m_app.reset(); }

private:
    int m_argc = 1;
    char m_name[16] = "qdr-widget-test";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};

[[maybe_unused]] ::testing::Environment* const g_qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace

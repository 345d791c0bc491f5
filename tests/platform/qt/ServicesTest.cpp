// The cross-thread call, and the message-box and file-dialog services: shown
// on the user-interface thread whoever asks, answered with the button ids.
#include "platform/qt/FileDialogs.h"
#include "platform/qt/MessageBoxes.h"
#include "platform/qt/UiThread.h"
#include "tests/common/TempDir.h"
#include "tests/qt/QtTestUtil.h"
#include "tests/qt/ScriptedFileDialogs.h"
#include "tests/qt/ScriptedMessageBoxes.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QMessageBox>

#include <atomic>
#include <thread>

namespace {

// Runs f on a worker thread while this (the UI) thread keeps its loop going.
template <class F> void onWorker(F f) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        f();
        done = true;
    });
    ASSERT_TRUE(qttest::waitUntil([&] { return done.load(); }, 10000));
    worker.join();
}

TEST(CallOnUiThread, RunsOnTheUiThreadAndReturnsItsResult) {
    EXPECT_TRUE(platform::onUiThread());
    EXPECT_EQ(platform::callOnUiThread([] { return 7; }), 7); // direct
    bool ranOnUi = false;
    int result = 0;
    onWorker([&] {
        EXPECT_FALSE(platform::onUiThread());
        result = platform::callOnUiThread([&] {
            ranOnUi = platform::onUiThread();
            return 42;
        });
    });
    EXPECT_TRUE(ranOnUi);
    EXPECT_EQ(result, 42);
}

TEST(MessageBoxes, AWorkersBoxIsShownOnTheUiThreadAndAnswered) {
    qttest::ScriptedMessageBoxes boxes;
    boxes.answer(platform::IDYES);
    QWidget owner;
    owner.setObjectName(QStringLiteral("page"));
    int answer = 0;
    onWorker([&] {
        answer =
            platform::messageBox(&owner, QStringLiteral("Do you want to stop the running process?"),
                                 platform::MB_YESNO | platform::MB_ICONQUESTION);
    });
    EXPECT_EQ(answer, platform::IDYES);
    ASSERT_EQ(boxes.shown().size(), 1u);
    const qttest::ShownBox box = boxes.shown()[0];
    EXPECT_TRUE(box.onUiThread);
    EXPECT_EQ(box.owner, QStringLiteral("page"));
    EXPECT_EQ(box.caption, QStringLiteral("Quorvel Dotx Repair(Full) v2.0"));
    EXPECT_EQ(box.type, 0x24u);
    EXPECT_TRUE(box.checkBoxText.isEmpty());
}

TEST(MessageBoxes, TheCheckBoxFormReportsTheButtonOnlyWhenTicked) {
    qttest::ScriptedMessageBoxes boxes;
    boxes.answer(platform::IDOK, true);
    boxes.answer(platform::IDOK, false);
    int check = -1;
    EXPECT_EQ(platform::messageBoxWithCheck(nullptr,
                                            QStringLiteral("a.dotxalready exist in the list."),
                                            platform::MB_ICONINFORMATION, &check),
              platform::IDOK);
    EXPECT_EQ(check, platform::IDOK);
    platform::messageBoxWithCheck(nullptr, QStringLiteral("b"), platform::MB_ICONINFORMATION,
                                  &check);
    EXPECT_EQ(check, 0);
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].checkBoxText, QStringLiteral("Do not show again"));
    EXPECT_FALSE(boxes.shown()[0].hadOwner);
}

// The real boxes: the icon, buttons, caption and text, and the ids returned.
TEST(MessageBoxes, TheQtBoxesLookAsAskedAndReturnTheButtonIds) {
    bool checked = false;
    qttest::whenModal<QMessageBox>([&](QMessageBox* box) {
        checked = box->icon() == QMessageBox::Question &&
                  box->standardButtons() == (QMessageBox::Yes | QMessageBox::No) &&
                  box->windowTitle() == QStringLiteral("Quorvel Dotx Repair(Full) v2.0") &&
                  box->text() == QStringLiteral("Do you want to close the application?");
        qttest::saveScreenshot(box, QStringLiteral("message-box-question"));
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(platform::messageBox(nullptr, QStringLiteral("Do you want to close the application?"),
                                   platform::MB_YESNO | platform::MB_ICONQUESTION),
              platform::IDYES);
    EXPECT_TRUE(checked);

    qttest::whenModal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::No)->click(); });
    EXPECT_EQ(platform::messageBox(nullptr, QStringLiteral("?"),
                                   platform::MB_YESNO | platform::MB_ICONQUESTION),
              platform::IDNO);

    checked = false;
    qttest::whenModal<QMessageBox>([&](QMessageBox* box) {
        checked = box->icon() == QMessageBox::Information &&
                  box->standardButtons() == QMessageBox::Ok && box->checkBox() &&
                  box->checkBox()->text() == QStringLiteral("Do not show again");
        box->checkBox()->setChecked(true);
        qttest::saveScreenshot(box, QStringLiteral("message-box-check"));
        box->button(QMessageBox::Ok)->click();
    });
    int check = 0;
    EXPECT_EQ(platform::messageBoxWithCheck(nullptr, QStringLiteral("x"),
                                            platform::MB_ICONINFORMATION, &check),
              platform::IDOK);
    EXPECT_TRUE(checked);
    EXPECT_EQ(check, platform::IDOK);
}

TEST(FileDialogs, FiltersOfThePagesBecomeNameFilters) {
    using platform::toQtNameFilters;
    EXPECT_EQ(toQtNameFilters(QStringLiteral("Dotx File(s) (*.Dotx)|*.Dotx||")),
              QStringList{QStringLiteral("Dotx File(s) (*.Dotx)")});
    // The pattern holds, not the one shown in the name.
    EXPECT_EQ(toQtNameFilters(QStringLiteral(".Dotx Files (*.dotx)|*dotx||")),
              QStringList{QStringLiteral(".Dotx Files (*dotx)")});
    EXPECT_EQ(toQtNameFilters(QStringLiteral("Pictures|*.png;*.jpg|All|*.*||")),
              (QStringList{QStringLiteral("Pictures (*.png *.jpg)"), QStringLiteral("All (*.*)")}));
    EXPECT_TRUE(toQtNameFilters(QString()).isEmpty());
}

TEST(FileDialogs, AWorkersDialogIsShownOnTheUiThreadAndAnswered) {
    qttest::ScriptedFileDialogs dialogs;
    dialogs.answer({QStringLiteral("/a/one.dotx"), QStringLiteral("/b/two.dotx")});
    QStringList chosen;
    QString folder = QStringLiteral("unset");
    onWorker([&] {
        platform::FileDialogRequest request;
        request.filter = QStringLiteral("Dotx File(s) (*.Dotx)|*.Dotx||");
        request.defaultSuffix = QStringLiteral("Dotx");
        request.initialName = QStringLiteral("*.Dotx");
        chosen = platform::openFilesDialog(request);
        folder =
            platform::pickFolderDialog(nullptr, QStringLiteral("Select folder to search file(s)"));
    });
    EXPECT_EQ(chosen, (QStringList{QStringLiteral("/a/one.dotx"), QStringLiteral("/b/two.dotx")}));
    EXPECT_TRUE(folder.isEmpty()); // cancelled
    const auto shown = dialogs.shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[0].onUiThread);
    EXPECT_EQ(shown[0].request.kind, platform::FileDialogRequest::Kind::OpenFiles);
    EXPECT_EQ(shown[1].request.kind, platform::FileDialogRequest::Kind::PickFolder);
    EXPECT_EQ(shown[1].request.title, QStringLiteral("Select folder to search file(s)"));
}

TEST(FileDialogs, TheQtFolderPickerReturnsTheChosenFolder) {
    testutil::TempDir dir;
    const QString path = QString::fromStdString(dir.path().string());
    bool looked = false;
    qttest::whenModal<QFileDialog>([&](QFileDialog* dialog) {
        looked = dialog->windowTitle() == QStringLiteral("Select path to save repaired file(s)") &&
                 dialog->fileMode() == QFileDialog::Directory;
        dialog->setDirectory(path);
        dialog->selectFile(path);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    const QString chosen =
        platform::pickFolderDialog(nullptr, QStringLiteral("Select path to save repaired file(s)"));
    EXPECT_TRUE(looked);
    EXPECT_EQ(QDir(chosen).canonicalPath(), QDir(path).canonicalPath());
}

} // namespace

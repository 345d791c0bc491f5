// The cross-thread call, and the message-box and file-dialog services: shown
// on the user-interface thread whoever asks, answered with the button ids; an
// open box closed from outside; the file dialogs readable in the black style.
#include "platform/qt/FileDialogs.h"
#include "platform/qt/KitDialog.h"
#include "platform/qt/MessageBoxes.h"
#include "platform/qt/UiThread.h"
#include "tests/common/TempDir.h"
#include "tests/qt/Contrast.h"
#include "tests/qt/QtTestUtil.h"
#include "tests/qt/ScriptedFileDialogs.h"
#include "tests/qt/ScriptedMessageBoxes.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <cmath>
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
                                            QStringLiteral("a.dotx already exists in the list."),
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

// A box that a worker's run has made pointless is closed from outside: it
// returns as if No were pressed; another owner's box, or another text, stays.
TEST(MessageBoxes, AnOpenQtBoxIsClosedFromOutside) {
    QWidget page, other;
    const QString question = QStringLiteral("Do you want to stop the running process?");
    int inner = -1;
    bool otherStayed = false;
    qttest::whenModal<QMessageBox>([&](QMessageBox*) {
        // The first box is open: a second, of another owner, opens over it and
        // outlives the closing of the first.
        qttest::whenModal<QMessageBox>([&](QMessageBox* second) {
            onWorker([&] { platform::dismissMessageBoxes(&page, question); });
            platform::dismissMessageBoxes(&page, QStringLiteral("another text"));
            otherStayed = second->isVisible();
            second->button(QMessageBox::Yes)->click();
        });
        inner =
            platform::messageBox(&other, question, platform::MB_YESNO | platform::MB_ICONQUESTION);
    });
    EXPECT_EQ(platform::messageBox(&page, question, platform::MB_YESNO | platform::MB_ICONQUESTION),
              platform::IDNO);
    EXPECT_TRUE(otherStayed);
    EXPECT_EQ(inner, platform::IDYES);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// When a box or a file dialog closes, the window under it has the keyboard
// again, its focused control too, whether the page or a worker asked. (A
// window manager sees to that; without one, as here, nothing else does.)
TEST(ModalWindows, TheWindowUnderABoxOrADialogGetsTheKeyboardBack) {
    platform::KitDialog page(nullptr, Qt::Window);
    page.resize(300, 200);
    auto* edit = new QLineEdit(&page);
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    edit->setFocus();
    const auto expectKeysReachThePage = [&](const char* after) {
        EXPECT_TRUE(qttest::waitUntil(
            [&] { return QApplication::activeWindow() == &page && edit->hasFocus(); }, 2000))
            << after;
        edit->clear();
        if (QWidget* focus = QApplication::focusWidget())
            QTest::keyClick(focus, Qt::Key_A);
        EXPECT_EQ(edit->text(), QStringLiteral("a")) << after;
    };

    qttest::whenModal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
    platform::messageBox(&page, QStringLiteral("No file(s) selected to remove."));
    expectKeysReachThePage("a box of the page");

    qttest::whenModal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
    onWorker([] {
        platform::messageBoxWithCheck(nullptr, QStringLiteral("a.dotx already exists in the list."),
                                      platform::MB_ICONINFORMATION, nullptr);
    });
    expectKeysReachThePage("a worker's box without owner");

    qttest::whenModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    onWorker([&page] {
        platform::pickFolderDialog(&page, QStringLiteral("Select folder to search file(s)"));
    });
    expectKeysReachThePage("a worker's folder dialog");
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
        // The user opens the folder and presses Choose. (Selecting the folder
        // in its parent instead depends on when the dialog's file model has
        // read the parent, which it does in the background: a second dialog,
        // starting in the folder that the first left, was seen to choose the
        // parent.)
        dialog->setDirectory(path);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    const QString chosen =
        platform::pickFolderDialog(nullptr, QStringLiteral("Select path to save repaired file(s)"));
    EXPECT_TRUE(looked);
    EXPECT_EQ(QDir(chosen).canonicalPath(), QDir(path).canonicalPath()) << chosen.toStdString();
}

using qttest::contrast;

// The colour that covers most of `rect` of `image` (its frame left out), what
// lies behind a text: pixels are counted in buckets of near colours, so that a
// gradient counts as one colour, and the fullest bucket's mean is taken.
QColor backgroundIn(const QImage& image, const QRect& rect) {
    struct Bucket {
        int count = 0;
        long long r = 0, g = 0, b = 0;
    };
    QHash<int, Bucket> buckets;
    const QRect inside = rect.adjusted(2, 2, -2, -2).intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            Bucket& bucket = buckets[(qRed(p) >> 4) << 8 | (qGreen(p) >> 4) << 4 | (qBlue(p) >> 4)];
            ++bucket.count;
            bucket.r += qRed(p);
            bucket.g += qGreen(p);
            bucket.b += qBlue(p);
        }
    Bucket best;
    for (const Bucket& bucket : buckets)
        if (bucket.count > best.count)
            best = bucket;
    if (best.count == 0)
        return QColor();
    return QColor(int(best.r / best.count), int(best.g / best.count), int(best.b / best.count));
}

struct Shown {
    QString what;
    double ratio;
};

// Every visible text of `dialog` against what lies behind it: labels, buttons
// with a caption, combo boxes, edits, and the views' items.
std::vector<Shown> textContrasts(QFileDialog* dialog) {
    const QImage shot = dialog->grab().toImage();
    std::vector<Shown> shown;
    const auto check = [&](QWidget* w, QPalette::ColorRole role, const QString& what) {
        const QRect rect(w->mapTo(dialog, QPoint(0, 0)), w->size());
        const QColor text = w->palette().color(role);
        const QColor behind = backgroundIn(shot, rect);
        shown.push_back(
            {what + QStringLiteral(": ") + text.name() + QStringLiteral(" on ") + behind.name(),
             contrast(text, behind)});
    };
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(dialog))
            continue;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (!label->text().isEmpty())
                check(label, label->foregroundRole(), QStringLiteral("label ") + label->text());
        } else if (auto* tool = qobject_cast<QToolButton*>(w)) {
            if (tool->toolButtonStyle() != Qt::ToolButtonIconOnly && !tool->text().isEmpty())
                check(tool, tool->foregroundRole(), QStringLiteral("button ") + tool->text());
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (!button->text().isEmpty())
                check(button, button->foregroundRole(), QStringLiteral("button ") + button->text());
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            check(combo, combo->isEditable() ? QPalette::Text : QPalette::ButtonText,
                  QStringLiteral("combo ") + combo->objectName());
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            if (!qobject_cast<QComboBox*>(edit->parentWidget()))
                check(edit, QPalette::Text, QStringLiteral("edit ") + edit->objectName());
        } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            check(view->viewport(), QPalette::Text, QStringLiteral("view ") + view->objectName());
        }
    }
    return shown;
}

class FileDialogContrastTest : public ::testing::TestWithParam<platform::FileDialogRequest::Kind> {
};

// In the black style, owned by a page of that style, every text of the file
// and folder dialogs keeps a contrast of at least 4.5:1 with what is behind it.
TEST_P(FileDialogContrastTest, EveryTextIsReadableInTheBlackStyle) {
    platform::KitDialog page(nullptr, Qt::Window);
    page.resize(780, 488);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    testutil::TempDir dir;
    testutil::writeFile(dir.path() / "Report.dotx", "x");

    std::vector<Shown> shown;
    qttest::whenModal<QFileDialog>([&](QFileDialog* dialog) {
        dialog->setDirectory(QString::fromStdString(dir.path().string()));
        QTest::qWait(200); // the folder's contents are read in the background
        shown = textContrasts(dialog);
        const bool folder = dialog->fileMode() == QFileDialog::Directory;
        qttest::saveScreenshot(dialog, folder ? QStringLiteral("folder-dialog")
                                              : QStringLiteral("file-dialog"));
        dialog->reject();
    });
    platform::FileDialogRequest request;
    request.kind = GetParam();
    request.owner = &page;
    request.title = QStringLiteral("Select path to save repaired file(s)");
    request.filter = QStringLiteral("Dotx File(s) (*.Dotx)|*.Dotx||");
    platform::QtFileDialogs().show(request);

    ASSERT_GE(shown.size(), 4u);
    for (const Shown& text : shown)
        EXPECT_GE(text.ratio, 4.5) << text.what.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileDialogContrastTest,
                         ::testing::Values(platform::FileDialogRequest::Kind::OpenFiles,
                                           platform::FileDialogRequest::Kind::PickFolder),
                         [](const auto& info) {
                             return info.param == platform::FileDialogRequest::Kind::PickFolder
                                        ? "Folder"
                                        : "Files";
                         });

} // namespace

// The kit dialog: Enter and Esc do nothing whichever control has the focus,
// passive surfaces drag the window, controls (lists and their viewports and
// the browser's views included) keep their own behaviour; and the dialog-unit
// conversion of the layouts.
#include "platform/qt/KitDialog.h"
#include "platform/qt/DialogUnits.h"
#include "platform/qt/KitButton.h"
#include "platform/qt/ReportList.h"
#include "platform/qt/SimpleBrowser.h"
#include "platform/qt/ThumbnailList.h"
#include "tests/qt/QtTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

namespace {

TEST(DialogUnits, ConvertThePageAndItsControls) {
    EXPECT_EQ(platform::dluSize(520, 300), QSize(780, 488));
    EXPECT_EQ(platform::dluRect(0, 0, 520, 49), QRect(0, 0, 780, 80));
    EXPECT_EQ(platform::dluSize(220, 124), QSize(330, 202));
    // Bottom-row buttons: 55 x 18 units at y 278.
    EXPECT_EQ(platform::dluRect(460, 278, 55, 18), QRect(690, 452, 83, 29));
    // Neighbours that touch in units touch in pixels.
    const QRect minimize = platform::dluRect(483, 0, 18, 14);
    const QRect close = platform::dluRect(501, 0, 18, 14);
    EXPECT_EQ(minimize.right() + 1, close.left());
}

// A dialog with the controls a page has: an edit, a default-capable button,
// a passive picture, a group box, a progress bar, a report list, a thumbnail
// list, and a plain container holding a label.
class KitDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        dialog = std::make_unique<platform::KitDialog>();
        dialog->setFixedSize(400, 300);
        edit = new QLineEdit(dialog.get());
        edit->setGeometry(10, 10, 200, 24);
        button = new QPushButton(QStringLiteral("Go"), dialog.get());
        button->setGeometry(220, 10, 80, 28);
        button->setDefault(true);
        picture = new QLabel(QStringLiteral("banner"), dialog.get());
        picture->setGeometry(10, 50, 200, 40);
        group = new QGroupBox(QStringLiteral("Group"), dialog.get());
        group->setGeometry(10, 100, 200, 80);
        bar = new QProgressBar(dialog.get());
        bar->setGeometry(10, 200, 200, 16);
        list = new platform::ReportList(dialog.get());
        list->setGeometry(220, 50, 170, 80);
        list->setColumn(QStringLiteral("File Name"), 150);
        for (const char* row : {"a.dotx", "b.dotx", "c.dotx"})
            list->insertAtEnd(QString::fromLatin1(row));
        thumbnails = new platform::ThumbnailList(dialog.get());
        thumbnails->setGeometry(220, 140, 170, 80);
        container = new QWidget(dialog.get());
        container->setGeometry(220, 230, 170, 60);
        inContainer = new QLabel(QStringLiteral("inside"), container);
        inContainer->setGeometry(0, 0, 100, 20);
        dialog->move(100, 100);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }

    std::unique_ptr<platform::KitDialog> dialog;
    QLineEdit* edit = nullptr;
    QPushButton* button = nullptr;
    QLabel* picture = nullptr;
    QGroupBox* group = nullptr;
    QProgressBar* bar = nullptr;
    platform::ReportList* list = nullptr;
    platform::ThumbnailList* thumbnails = nullptr;
    QWidget* container = nullptr;
    QLabel* inContainer = nullptr;
};

TEST_F(KitDialogTest, IsFramelessAndSwallowsEnterAndEscEverywhere) {
    EXPECT_TRUE(dialog->windowFlags() & Qt::FramelessWindowHint);
    QSignalSpy returnPressed(edit, &QLineEdit::returnPressed);
    QSignalSpy clicked(button, &QPushButton::clicked);
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    for (QWidget* target : {static_cast<QWidget*>(edit), static_cast<QWidget*>(button),
                            static_cast<QWidget*>(dialog.get())}) {
        target->setFocus();
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            QTest::keyClick(target, key);
    }
    EXPECT_EQ(returnPressed.count(), 0);
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(dialog->isVisible());

    // Other keys are untouched: typing reaches the edit, space presses the button.
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("ab"));
    EXPECT_EQ(edit->text(), QStringLiteral("ab"));
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(clicked.count(), 1);
}

// A box that Enter and Esc close: Enter accepts it, Esc rejects it, from the
// box itself or from the control that has the focus; no button is pressed.
TEST_F(KitDialogTest, ABoxClosedByEnterAndEscEndsOnEitherKey) {
    dialog->setClosedByEnterAndEsc(true);
    QSignalSpy clicked(button, &QPushButton::clicked);
    const std::pair<Qt::Key, int> keys[] = {{Qt::Key_Return, QDialog::Accepted},
                                            {Qt::Key_Enter, QDialog::Accepted},
                                            {Qt::Key_Escape, QDialog::Rejected}};
    for (const auto& [key, result] : keys)
        for (QWidget* target :
             {static_cast<QWidget*>(button), static_cast<QWidget*>(dialog.get())}) {
            dialog->setResult(-1);
            dialog->show();
            target->setFocus();
            QTest::keyClick(target, key);
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_EQ(dialog->result(), result);
        }
    EXPECT_EQ(clicked.count(), 0);
}

struct DragCase {
    const char* name;
    bool drags;
};
void PrintTo(const DragCase& c, std::ostream* os) {
    *os << c.name;
}

class KitDialogDragTest : public KitDialogTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(KitDialogDragTest, PassiveSurfacesDragTheWindowControlsDoNot) {
    QWidget* target = nullptr;
    const std::string name = GetParam().name;
    if (name == "dialog")
        target = dialog.get();
    else if (name == "picture")
        target = picture;
    else if (name == "group")
        target = group;
    else if (name == "progress")
        target = bar;
    else if (name == "button")
        target = button;
    else if (name == "list viewport")
        target = list->viewport();
    else if (name == "list header")
        target = list->header()->viewport();
    else if (name == "thumbnails viewport")
        target = thumbnails->viewport();
    else if (name == "label in a container")
        target = inContainer;
    else
        target = edit;
    const QPoint start = dialog->pos();
    QPoint local = target->rect().center();
    if (target == dialog.get())
        local = QPoint(350, 280); // empty background
    QSignalSpy clicked(button, &QPushButton::clicked);
    QTest::mousePress(target, Qt::LeftButton, {}, local);
    QTest::mouseMove(target, local + QPoint(30, 20));
    QTest::mouseRelease(target, Qt::LeftButton, {}, local + QPoint(30, 20));
    if (GetParam().drags) {
        EXPECT_EQ(dialog->pos(), start + QPoint(30, 20));
    } else {
        EXPECT_EQ(dialog->pos(), start);
    }
    if (target == button) {
        EXPECT_EQ(clicked.count(), 0); // released outside the button: no click
    }
}

INSTANTIATE_TEST_SUITE_P(Surfaces, KitDialogDragTest,
                         ::testing::Values(DragCase{"dialog", true}, DragCase{"picture", true},
                                           DragCase{"group", true}, DragCase{"progress", true},
                                           DragCase{"label in a container", true},
                                           DragCase{"button", false}, DragCase{"edit", false},
                                           DragCase{"list viewport", false},
                                           DragCase{"list header", false},
                                           DragCase{"thumbnails viewport", false}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// Clicks reach a list's rows: a click selects one row, Ctrl+click adds one,
// Shift+click selects the range from the last clicked row; the window stays.
TEST_F(KitDialogTest, ListRowsAreSelectedWithTheMouse) {
    const QPoint start = dialog->pos();
    const auto rowCentre = [this](int row) {
        return list->visualItemRect(list->topLevelItem(row)).center();
    };
    const auto selected = [this] {
        std::vector<int> rows;
        for (int row = list->nextSelected(); row >= 0; row = list->nextSelected(row))
            rows.push_back(row);
        return rows;
    };
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(1));
    EXPECT_EQ(selected(), std::vector<int>{1});
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(0));
    EXPECT_EQ(selected(), (std::vector<int>{0, 1}));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowCentre(2));
    EXPECT_EQ(selected(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(dialog->pos(), start);
}

// Nothing of the browser drags the window: not the browser, not the views
// inside it.
TEST_F(KitDialogTest, NoPartOfTheBrowserIsADragSurface) {
    auto* browser = new platform::SimpleBrowser(dialog.get());
    ASSERT_TRUE(browser->create(QRect(10, 220, 200, 70)));
    browser->show();
    EXPECT_FALSE(platform::KitDialog::isDragSurface(browser));
    const QList<QWidget*> parts = browser->findChildren<QWidget*>();
    EXPECT_FALSE(parts.isEmpty());
    for (const QWidget* part : parts)
        EXPECT_FALSE(platform::KitDialog::isDragSurface(part)) << part->metaObject()->className();
}

TEST_F(KitDialogTest, AClickOnAButtonStillPressesIt) {
    QSignalSpy clicked(button, &QPushButton::clicked);
    const QPoint start = dialog->pos();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(dialog->pos(), start);
}

TEST_F(KitDialogTest, KeysOfOtherWindowsAreUntouched) {
    // A plain dialog (a message box, a file dialog) still answers Esc.
    QDialog other;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    QSignalSpy rejected(&other, &QDialog::rejected);
    QTest::keyClick(&other, Qt::Key_Escape);
    EXPECT_EQ(rejected.count(), 1);
}

} // namespace

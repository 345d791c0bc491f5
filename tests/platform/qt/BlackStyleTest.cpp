// The program's style on the dark dialogs: a check box shows its box whether
// ticked or not, on a page and in a message box, with an outline whose
// contrast is at least that of the dimmest text the dialogs show.
#include "platform/qt/BlackStyle.h"
#include "platform/qt/KitButton.h"
#include "platform/qt/KitDialog.h"
#include "tests/qt/Contrast.h"
#include "tests/qt/QtTestUtil.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QMessageBox>
#include <QStyle>
#include <QStyleOptionButton>

namespace {

using qttest::contrast;
using qttest::luminance;

// The dimmest text of the dialogs: the caption of a disabled button, as the
// style sheet colours it.
QColor disabledCaptionColour() {
    platform::KitDialog dialog;
    auto* button = new platform::KitButton(QStringLiteral("...."), &dialog);
    button->setEnabled(false);
    button->ensurePolished();
    return button->palette().color(QPalette::Disabled, QPalette::ButtonText);
}

struct BoxLook {
    double outlineRatio = 0; // outline against the ground beside the box
    double labelRatio = 0;   // the dimmest text on that same ground
    int markPixels = 0;      // pixels of the tick inside the box
};

// Measures the box of `box` in a picture of its window: along the middle row
// of the indicator, the ground lies left of it and the first pixel that stands
// out from the ground is the box's outline; inside the box every pixel that
// stands out from the well is part of the tick.
BoxLook measure(QCheckBox* box) {
    QWidget* window = box->window();
    const QImage picture = window->grab().toImage();
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator = box->style()
                                ->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box)
                                .translated(box->mapTo(window, QPoint(0, 0)));
    const int y = indicator.center().y();
    const QColor ground = picture.pixelColor(indicator.left() - 2, y);
    int outlineX = indicator.left();
    while (outlineX < indicator.center().x() &&
           contrast(picture.pixelColor(outlineX, y), ground) < 1.2)
        ++outlineX;
    const QColor outline = picture.pixelColor(outlineX, y);

    BoxLook look;
    look.outlineRatio = contrast(outline, ground);
    look.labelRatio = contrast(disabledCaptionColour(), ground);
    const QColor well = picture.pixelColor(outlineX + 2, indicator.top() + 3);
    const int inset = outlineX - indicator.left() + 2;
    for (int py = indicator.top() + inset; py <= indicator.bottom() - inset; ++py)
        for (int px = indicator.left() + inset; px <= indicator.right() - inset; ++px)
            if (contrast(picture.pixelColor(px, py), well) > 3.0)
                ++look.markPixels;
    return look;
}

void expectVisibleBox(const BoxLook& look, bool ticked, const char* what) {
    EXPECT_GE(look.outlineRatio, look.labelRatio) << what;
    EXPECT_GE(look.outlineRatio, 4.5) << what; // the outline, not just any pixel
    if (ticked)
        EXPECT_GE(look.markPixels, 8) << what;
    else
        EXPECT_EQ(look.markPixels, 0) << what;
}

TEST(BlackStyle, ACheckBoxOnAPageShowsItsBoxTickedAndUnticked) {
    platform::KitDialog page;
    page.resize(360, 150);
    auto* unticked = new QCheckBox(QStringLiteral("Save recovered images"), &page);
    unticked->setGeometry(20, 20, 300, 16);
    auto* ticked = new QCheckBox(QStringLiteral("Save recovered images"), &page);
    ticked->setGeometry(20, 60, 300, 16);
    ticked->setChecked(true);
    auto* disabled = new QCheckBox(QStringLiteral("Save recovered images"), &page);
    disabled->setGeometry(20, 100, 300, 16);
    disabled->setChecked(true);
    disabled->setEnabled(false);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    qttest::saveScreenshot(&page, QStringLiteral("check-boxes"));

    expectVisibleBox(measure(unticked), false, "unticked");
    expectVisibleBox(measure(ticked), true, "ticked");
    // Disabled, the outline takes the disabled caption's grey: as readable as
    // that caption, no less.
    const BoxLook off = measure(disabled);
    EXPECT_GE(off.outlineRatio, off.labelRatio - 0.05);
    EXPECT_GE(off.markPixels, 1);
}

TEST(BlackStyle, TheDoNotShowAgainBoxOfAMessageShowsItsBox) {
    for (bool ticked : {false, true}) {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Caption"),
                        QStringLiteral("C:/in/Report.dotx already exists in the list."),
                        QMessageBox::Ok);
        auto* check = new QCheckBox(QStringLiteral("Do not show again"), &box);
        check->setChecked(ticked);
        box.setCheckBox(check);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        if (!ticked)
            qttest::saveScreenshot(&box, QStringLiteral("message-box-unticked"));
        expectVisibleBox(measure(check), ticked, ticked ? "ticked" : "unticked");
    }
}

} // namespace

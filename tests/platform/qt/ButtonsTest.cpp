// Kit, menu and icon buttons: the hot image under the mouse, the menu's chosen
// command, the icon buttons' flat look and wrapped tooltips.
#include "platform/qt/IconButton.h"
#include "platform/qt/KitButton.h"
#include "platform/qt/KitDialog.h"
#include "platform/qt/MenuButton.h"
#include "tests/qt/QtTestUtil.h"

#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QMenu>
#include <QSignalSpy>

namespace {

QPixmap filled(QColor color, QSize size = QSize(24, 24)) {
    QPixmap pixmap(size);
    pixmap.fill(color);
    return pixmap;
}

QRgb iconColor(const QAbstractButton& button) {
    // Renders the current icon at the button's own icon size and reads pixel (5,5). Because every
    // pixmap here is uniform, any inside pixel works; 5,5 stays inside even the 20 by 20 image of
    // the second test.
    return button.icon().pixmap(button.iconSize()).toImage().pixel(5, 5);
}

void enter(QWidget* w) {
    // The event goes through sendEvent, so it is handled at once and the button's hot state can be
    // checked on the next line without running the event loop; the point (2,2) lies inside the
    // button.
    QEnterEvent event(QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), w->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(w, &event);
}

void leave(QWidget* w) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(w, &event);
}

TEST(KitButton, ShowsTheHotImageOnlyWhileHovered) {
    platform::KitDialog dialog;
    platform::KitButton button(QStringLiteral("Next"), &dialog);
    button.setImage(filled(Qt::red), filled(Qt::green));
    button.setTooltip(QStringLiteral("Click next button to continue the application"));
    dialog.show();
    // Not auto-default, so the button does not turn into the dialog's default button when it takes
    // the focus.
    EXPECT_FALSE(button.autoDefault());
    // The icon size comes from the image passed in: the 24 by 24 default here, 20 by 20 in the
    // next test.
    EXPECT_EQ(button.iconSize(), QSize(24, 24));
    EXPECT_EQ(button.toolTip(), QStringLiteral("Click next button to continue the application"));
    EXPECT_EQ(iconColor(button), QColor(Qt::red).rgb());
    enter(&button);
    EXPECT_TRUE(button.isHot());
    EXPECT_EQ(iconColor(button), QColor(Qt::green).rgb());
    leave(&button);
    EXPECT_EQ(iconColor(button), QColor(Qt::red).rgb());
    // Hidden while hot (the worker hides Save under the mouse): shown again cold.
    enter(&button);
    // A hidden widget gets no Leave event, so the button has to drop its hot state when it is
    // hidden; otherwise it would show green when shown again.
    button.hide();
    EXPECT_FALSE(button.isHot());
    EXPECT_EQ(iconColor(button), QColor(Qt::red).rgb());
}

TEST(KitButton, WithoutAHotImageKeepsTheNormalOne) {
    platform::KitButton button(QStringLiteral("OK"));
    // Only the normal image is given, so entering the button keeps it blue and keeps its size.
    button.setImage(filled(Qt::blue, QSize(20, 20)));
    enter(&button);
    EXPECT_EQ(button.iconSize(), QSize(20, 20));
    EXPECT_EQ(iconColor(button), QColor(Qt::blue).rgb());
}

TEST(IconButton, IsFlatAndShowsItsHotIconWhileHoveredOrPressed) {
    platform::KitDialog dialog;
    dialog.resize(100, 60);
    platform::IconButton button(&dialog);
    button.setGeometry(10, 10, 27, 23);
    button.setIcons(filled(Qt::darkGray, QSize(25, 18)), filled(Qt::yellow, QSize(25, 18)));
    button.setTooltipText(QStringLiteral("Minimize the application"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(button.autoRaise());
    EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(button.toolTip(), QStringLiteral("Minimize the application"));
    EXPECT_EQ(iconColor(button), QColor(Qt::darkGray).rgb());
    // The press is driven through setDown and the pressed signal rather than the mouse, so the hot
    // state follows the press even with no hover.
    button.setDown(true);
    emit button.pressed();
    EXPECT_TRUE(button.isHot());
    EXPECT_EQ(iconColor(button), QColor(Qt::yellow).rgb());
    button.setDown(false);
    emit button.released();
    EXPECT_FALSE(button.isHot());
}

TEST(IconButton, WrapsLongTooltipsAt400Pixels) {
    EXPECT_EQ(platform::wrappedToolTip(QStringLiteral("Close the application")),
              QStringLiteral("Close the application"));
    const QString longText = QStringLiteral(
        "Select this option to scan corrupt Dotx file and create new repaired Dotx file(Preview "
        "is not available). <b>&</b>");
    // A long text comes back HTML-escaped inside a table 400 pixels wide, so the bold tags and
    // ampersand show as text, not markup.
    const QString wrapped = platform::wrappedToolTip(longText);
    EXPECT_TRUE(wrapped.startsWith(QStringLiteral("<table width=\"400\">")));
    EXPECT_TRUE(wrapped.contains(longText.toHtmlEscaped()));
}

TEST(MenuButton, KeepsTheChosenCommandAndClicksOnlyWhenOneWasChosen) {
    platform::KitDialog dialog;
    QMenu menu;
    // The action data holds the command id; the test helper chooses an action by that id, and 0
    // closes the menu without a choice.
    menu.addAction(QStringLiteral("Help"))->setData(32771);
    menu.addAction(QStringLiteral("About"))->setData(32773);
    platform::MenuButton button(QStringLiteral("Help"), &dialog);
    button.setGeometry(10, 200, 82, 29);
    button.setPopup(&menu);
    dialog.resize(300, 300);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy chosen(&button, &platform::MenuButton::commandChosen);

    // The menu opens under the button, at its left edge.
    QPoint openedAt;
    // Armed before the click, this zero timer reads the popup's position from the first event-loop
    // turn that runs while the menu is open.
    QTimer::singleShot(0, [&] {
        if (QWidget* popup = QApplication::activePopupWidget())
            openedAt = popup->pos();
    });
    qttest::clickAndChooseFromMenu(&button, 32773);
    // Bottom-left corner of the button: with a height of 29 the menu opens at local point (0,29),
    // mapped to global coordinates.
    EXPECT_EQ(openedAt, button.mapToGlobal(QPoint(0, button.height())));
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_EQ(button.command(), 32773);

    qttest::clickAndChooseFromMenu(&button, 0);
    // A click with no choice sets the command to 0 but emits nothing, so the count stays at 1.
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_EQ(button.command(), 0);

    qttest::clickAndChooseFromMenu(&button, 32771);
    EXPECT_EQ(chosen.count(), 2);
    EXPECT_EQ(button.command(), 32771);
}

} // namespace

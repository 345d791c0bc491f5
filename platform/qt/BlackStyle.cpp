/*
 * Gives the whole application its dark look in two layers: a proxy over Qt's Fusion style that
 * paints only the check box indicator itself, and one style sheet for the application.
 * applyBlackStyle wraps Fusion in BlackStyle, installs it, then sets the sheet; every primitive
 * other than the check box passes straight through to Fusion. The sheet's "platform--Name"
 * selectors are Qt's style sheet spelling for the namespaced classes platform::Name, so renaming
 * those classes or moving them out of the namespace drops their rules without any error.
 */
#include "platform/qt/BlackStyle.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>

namespace platform {
namespace {

// The check box's box. Fusion paints it from the palette's base and window
// colours, which the style sheet makes transparent on the dark pages, so an
// unticked box showed nothing at all. It is drawn here in the look of the
// radio buttons: a dark well in a light grey outline, gold under the mouse,
// and a light gold tick.
//
// The outline's contrast (the WCAG 2 ratio of relative luminances) is above
// that of the dimmest text the dialogs show, the caption #8a8a8a of a disabled
// button ("...." on the home page): 3.5:1 on the pages' middle grey #353535,
// 2.6:1 on their lightest grey #4a4a4a, 2.9:1 on the button's own face. The
// outline #bdbdbd reaches 6.5:1 and 4.7:1 on those greys; a disabled box takes
// the disabled caption's grey and so its ratio.
constexpr QRgb kBoxOutline = 0xbdbdbd;
// The same gold as the radio buttons' hover border in the sheet, so both indicators light up
// alike.
constexpr QRgb kBoxOutlineHot = 0xffc53d;
constexpr QRgb kBoxOutlineDisabled = 0x8a8a8a;
// The well's top and bottom match the radio indicator's gradient stops in the sheet; a pressed box
// swaps them.
constexpr QRgb kBoxWellTop = 0x1e1e1e;
constexpr QRgb kBoxWellBottom = 0x3c3c3c;
constexpr QRgb kTick = 0xffd86e;

// Paints the whole indicator within option.rect from the option's state alone; the painter is
// saved and restored around it, so the pen, brush and antialiasing set here do not reach what
// Fusion paints afterwards.
void drawCheckBoxIndicator(const QStyleOption& option, QPainter& painter) {
    const bool enabled = option.state & QStyle::State_Enabled;
    // A disabled box never shows the gold outline, even under the mouse.
    const bool hot = enabled && (option.state & QStyle::State_MouseOver);
    // A square in the middle of the indicator's rectangle, on whole pixels,
    // so that the one-pixel outline is sharp.
    const int side = std::min(option.rect.width(), option.rect.height()) - 1;
    // Worked example: a 16 x 13 rectangle at (0,0) gives side 12, x = 2 + 0.5, y = 0 + 0.5 (1
    // halved in integers is 0), and an 11 x 11 box from 2.5 to 13.5 across and 0.5 to 11.5 down.
    const QRectF box(option.rect.x() + (option.rect.width() - side) / 2 + 0.5,
                     option.rect.y() + (option.rect.height() - side) / 2 + 0.5, side - 1, side - 1);
    painter.save();
    QLinearGradient well(box.topLeft(), box.bottomLeft());
    // While the box is held down the gradient runs the other way, light at the top, as a pressed
    // look; a disabled box ignores Sunken.
    const bool sunken = enabled && (option.state & QStyle::State_Sunken);
    well.setColorAt(0, QColor(sunken ? kBoxWellBottom : kBoxWellTop));
    well.setColorAt(1, QColor(sunken ? kBoxWellTop : kBoxWellBottom));
    // Antialiasing stays off for the straight outline and is turned on only for the tick's
    // diagonals below.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(!enabled ? kBoxOutlineDisabled
                               : hot    ? kBoxOutlineHot
                                        : kBoxOutline),
                        1));
    painter.setBrush(well);
    painter.drawRect(box);

    const QColor mark(enabled ? kTick : kBoxOutlineDisabled);
    // A 2.5-pixel inset on each side: the 11-pixel box of the example above leaves a 6 x 6 square,
    // from 5 to 11 across.
    const QRectF inner = box.adjusted(2.5, 2.5, -2.5, -2.5);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The partial state is tested first, so a state holding both NoChange and On shows the 2-pixel
    // bar across the middle rather than the tick; with neither flag only the empty well is drawn.
    if (option.state & QStyle::State_NoChange) {
        painter.fillRect(QRectF(inner.left(), inner.center().y() - 1, inner.width(), 2), mark);
    } else if (option.state & QStyle::State_On) {
        QPainterPath tick;
        // The tick starts on the left edge at 55 % of the height, dips to the bottom at 40 % of
        // the width and rises to the top right corner; in the 6 x 6 example that is (5, 3.3),
        // (7.4, 6), (11, 0), y counted from the inner top.
        tick.moveTo(inner.left(), inner.top() + inner.height() * 0.55);
        tick.lineTo(inner.left() + inner.width() * 0.4, inner.bottom());
        tick.lineTo(inner.right(), inner.top());
        painter.setPen(QPen(mark, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // Without clearing the brush the well's gradient would fill the triangle that the open
        // path encloses.
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
    }
    painter.restore();
}

// Fusion with the program's own check box.
class BlackStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    // Only the check box indicator with a non-null option and painter is drawn here; every other
    // element, and a null argument, is left to Fusion.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_IndicatorCheckBox && option && painter) {
            drawCheckBoxIndicator(*option, *painter);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

} // namespace

// The focus rules trade a pixel of padding for the wider border so the caption stays put: a 1 px
// border with 2/6 px padding and a 2 px border with 1/5 px padding both give 3/7 px, and the
// message box buttons' 1 + 3/10 and 2 + 2/9 both give 4/11.
QString blackStyleSheet() {
    return QStringLiteral(R"(
platform--KitDialog {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4a4a4a, stop:0.5 #353535, stop:1 #242424);
    color: #ececec;
    border: 1px solid #0c0c0c;
}
platform--KitDialog QLabel, platform--KitDialog QCheckBox, platform--KitDialog QRadioButton {
    color: #ececec;
    background: transparent;
}
platform--KitDialog QRadioButton::indicator {
    width: 11px;
    height: 11px;
    border: 1px solid #9a9a9a;
    border-radius: 6px;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #1e1e1e, stop:1 #3c3c3c);
}
platform--KitDialog QRadioButton::indicator:hover {
    border: 1px solid #ffc53d;
}
platform--KitDialog QRadioButton::indicator:checked {
    background: qradialgradient(cx:0.5, cy:0.5, radius:0.5, fx:0.4, fy:0.4, stop:0 #fff2c4,
                                stop:0.45 #f3a72c, stop:0.6 #2a2a2a, stop:1 #2a2a2a);
}
platform--KitDialog QRadioButton:disabled {
    color: #8a8a8a;
}
platform--KitDialog QGroupBox {
    color: #ececec;
    border: 1px solid #6a6a6a;
    border-radius: 3px;
    margin-top: 8px;
    padding-top: 4px;
}
platform--KitDialog QGroupBox::title {
    subcontrol-origin: margin;
    left: 8px;
    padding: 0 3px;
}
platform--KitButton, platform--MenuButton {
    color: #f0f0f0;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #5c5c5c, stop:0.45 #434343, stop:0.5 #303030, stop:1 #3a3a3a);
    border: 1px solid #151515;
    border-radius: 3px;
    padding: 2px 6px;
    text-align: center;
}
platform--KitButton:hover, platform--MenuButton:hover {
    color: #202020;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fff2c4, stop:0.45 #ffd86e, stop:0.5 #ffc53d, stop:1 #ffe28a);
    border: 1px solid #c28a1e;
}
platform--KitButton:pressed, platform--MenuButton:pressed {
    color: #202020;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f5b84a, stop:0.5 #ef9c26, stop:1 #f7c25b);
    border: 1px solid #a8700e;
}
platform--KitButton:disabled, platform--MenuButton:disabled {
    color: #8a8a8a;
}
/* The keyboard focus: a bright frame two pixels wide (the padding gives the
   second pixel back, so the caption stays in place), over the hot look too. */
platform--KitButton:focus, platform--MenuButton:focus {
    outline: none;
    border: 2px solid #ffc53d;
    padding: 1px 5px;
}
platform--KitButton:focus:hover, platform--MenuButton:focus:hover,
platform--KitButton:focus:pressed, platform--MenuButton:focus:pressed {
    border: 2px solid #8a5a00;
}
platform--KitDialog QLineEdit {
    color: #101010;
    background: #ffffff;
    border: 1px solid #7a7a7a;
    selection-background-color: #ffc53d;
    selection-color: #101010;
}
platform--KitDialog QLineEdit:disabled {
    color: #6a6a6a;
    background: #d8d8d8;
}
platform--KitDialog QProgressBar {
    color: #ececec;
    background: #1c1c1c;
    border: 1px solid #6a6a6a;
    border-radius: 2px;
    text-align: center;
}
platform--KitDialog QProgressBar::chunk {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffe08a, stop:0.5 #f3a72c, stop:1 #d98b16);
}
platform--ReportList, platform--ThumbnailList {
    color: #101010;
    background: #ffffff;
    border: 1px solid #7a7a7a;
    selection-background-color: #ffd86e;
    selection-color: #101010;
}
platform--ReportList::item {
    border-bottom: 1px solid #d4d4d4;
}
platform--ReportList::item:selected, platform--ThumbnailList::item:selected {
    background: #ffd86e;
    color: #101010;
}
/* The keyboard focus: a gold frame around the list, and around its current
   row while the list has the focus (the row that Up and Down move from). */
platform--ReportList:focus, platform--ThumbnailList:focus {
    border: 1px solid #e0a020;
}
platform--ReportList::item:focus {
    border: 1px solid #8a5a00;
}
QHeaderView::section {
    color: #101010;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f4f4f4, stop:1 #d6d6d6);
    border: none;
    border-right: 1px solid #b0b0b0;
    border-bottom: 1px solid #b0b0b0;
    padding: 2px 4px;
}
QMenu {
    color: #ececec;
    background: #2e2e2e;
    border: 1px solid #151515;
}
QMenu::item {
    padding: 4px 24px 4px 16px;
}
QMenu::item:selected {
    color: #202020;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fff2c4, stop:1 #ffc53d);
}
QMessageBox {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4a4a4a, stop:1 #2a2a2a);
}
QMessageBox QLabel, QMessageBox QCheckBox {
    color: #ececec;
}
QMessageBox QPushButton {
    color: #f0f0f0;
    min-width: 70px;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #5c5c5c, stop:0.5 #303030, stop:1 #3a3a3a);
    border: 1px solid #151515;
    border-radius: 3px;
    padding: 3px 10px;
}
QMessageBox QPushButton:hover {
    color: #202020;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fff2c4, stop:0.5 #ffc53d, stop:1 #ffe28a);
    border: 1px solid #c28a1e;
}
QMessageBox QPushButton:focus {
    border: 2px solid #ffc53d;
    padding: 2px 9px;
}
QMessageBox QPushButton:focus:hover {
    border: 2px solid #8a5a00;
}
/* The file and folder dialogs keep the light look of their own: dark text, also
   when a page owns them (the pages' light label colour would reach their
   labels), and a disabled button's caption still readable. */
QFileDialog QPushButton:disabled, QFileDialog QToolButton:disabled {
    color: #6a6a6a;
}
platform--KitDialog QFileDialog QLabel, platform--KitDialog QFileDialog QCheckBox,
platform--KitDialog QFileDialog QRadioButton {
    color: #101010;
    background: transparent;
}
QToolTip {
    color: #101010;
    background: #fffbe8;
    border: 1px solid #8a8a8a;
}
)");
}

// When Fusion cannot be created the sheet is still applied, over the style the application already
// has, and the program's own check box is absent. The proxy takes ownership of the Fusion style it
// wraps, and the application of the proxy.
void applyBlackStyle(QApplication& app) {
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(new BlackStyle(fusion));
    app.setStyleSheet(blackStyleSheet());
}

} // namespace platform

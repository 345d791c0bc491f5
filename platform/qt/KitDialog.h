#pragma once
// The dialog base of every page and of the about box: a frameless window that
// the user drags by pressing anywhere that is not an interactive control
// (background, pictures, static texts, group boxes, progress bars; never a
// list or its viewport, an edit, a button or a browser view), and in which
// Enter and Esc do nothing, whichever control has the focus (no default button
// is pressed, no edit sees the key, nothing closes), unless the dialog is a box
// that they close. Key releases and other keys are untouched. Painted by the application style
// sheet (BlackStyle.h).

#include <QDialog>

namespace platform {

class KitDialog : public QDialog {
    Q_OBJECT
public:
    // windowType: Qt::Dialog for a box, Qt::Window for a page with its own
    // taskbar entry. The window never has a caption bar.
    explicit KitDialog(QWidget* parent = nullptr, Qt::WindowType windowType = Qt::Dialog);

    // True when a left press on w (a widget inside a kit dialog) drags the
    // window instead of reaching w.
    static bool isDragSurface(const QWidget* w);

    // A box that Enter and Esc close (Enter accepts it, Esc rejects it),
    // whichever of its controls has the focus, in place of doing nothing.
    void setClosedByEnterAndEsc(bool closed) { m_closedByKeys = closed; }
    bool closedByEnterAndEsc() const { return m_closedByKeys; }

private:
    bool m_closedByKeys = false;
};

} // namespace platform

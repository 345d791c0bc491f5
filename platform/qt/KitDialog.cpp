#include "platform/qt/KitDialog.h"

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QWindow>

namespace platform {
namespace {

// Whether `o` is a widget. The filter below sees the events of every object,
// those of the browser engine too, whose library is built without run-time
// type information: the call is sound on any object, but the sanitizer's
// check of its dynamic type cannot tell and would end the process.
#if defined(__GNUC__)
__attribute__((no_sanitize("vptr")))
#endif
bool isWidget(const QObject* o) {
    return o->isWidgetType();
}

KitDialog* kitDialogOf(QWidget* w) {
    return w ? qobject_cast<KitDialog*>(w->window()) : nullptr;
}

bool isSwallowedKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}

// One application-wide filter serves every kit dialog: it sees key presses
// before the focused control does, and presses on passive children before they
// could swallow them (a group box accepts presses it does nothing with).
class KitDialogFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (!isSwallowedKey(key) || !isWidget(watched))
                return false;
            KitDialog* dialog = kitDialogOf(static_cast<QWidget*>(watched));
            if (!dialog)
                return false;
            if (dialog->closedByEnterAndEsc()) {
                if (key == Qt::Key_Escape)
                    dialog->reject();
                else
                    dialog->accept();
            }
            return true;
        }
        case QEvent::MouseButtonPress:
            return isWidget(watched) &&
                   startDrag(static_cast<QWidget*>(watched), static_cast<QMouseEvent*>(event));
        case QEvent::MouseMove:
            if (m_dragged && watched == m_source) {
                auto* move = static_cast<QMouseEvent*>(event);
                m_dragged->move(m_windowStart + (move->globalPosition().toPoint() - m_pressStart));
                return true;
            }
            return false;
        case QEvent::MouseButtonRelease:
            if (m_dragged && watched == m_source) {
                m_dragged = nullptr;
                m_source = nullptr;
                return true;
            }
            return false;
        default:
            return false;
        }
    }

private:
    bool startDrag(QWidget* w, QMouseEvent* press) {
        if (press->button() != Qt::LeftButton || !KitDialog::isDragSurface(w))
            return false;
        KitDialog* dialog = kitDialogOf(w);
        if (!dialog)
            return false;
        // The window manager moves the window where it can (X11, Wayland);
        // elsewhere the window follows the mouse until the button is released.
        if (QWindow* handle = dialog->windowHandle(); handle && handle->startSystemMove())
            return true;
        m_dragged = dialog;
        m_source = w;
        m_pressStart = press->globalPosition().toPoint();
        m_windowStart = dialog->pos();
        return true;
    }

    QPointer<KitDialog> m_dragged;
    QPointer<QWidget> m_source;
    QPoint m_pressStart;
    QPoint m_windowStart;
};

void installFilterOnce() {
    static QPointer<KitDialogFilter> filter;
    if (!filter) {
        filter = new KitDialogFilter(qApp);
        qApp->installEventFilter(filter);
    }
}

} // namespace

KitDialog::KitDialog(QWidget* parent, Qt::WindowType windowType)
    : QDialog(parent, windowType | Qt::FramelessWindowHint) {
    installFilterOnce();
}

namespace {

// A widget that shows something and takes no input of its own: the dialog's
// background, a picture or static text, a group box, a progress bar, a plain
// frame or container.
bool isPassive(const QWidget* w) {
    if (qobject_cast<const KitDialog*>(w) || qobject_cast<const QProgressBar*>(w))
        return true;
    if (auto* label = qobject_cast<const QLabel*>(w))
        return !label->openExternalLinks() &&
               !(label->textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextEditable));
    if (auto* group = qobject_cast<const QGroupBox*>(w))
        return !group->isCheckable();
    // Plain frames and containers, not their interactive subclasses.
    const QMetaObject* type = w->metaObject();
    return type == &QFrame::staticMetaObject || type == &QWidget::staticMetaObject;
}

} // namespace

// The widget and every widget it lies in, up to the dialog, must be passive:
// a list's viewport, or the view inside a browser, is a plain widget too, but
// it belongs to the control around it and takes the control's clicks.
bool KitDialog::isDragSurface(const QWidget* w) {
    for (const QWidget* part = w; part; part = part->parentWidget()) {
        if (!isPassive(part))
            return false;
        if (qobject_cast<const KitDialog*>(part))
            return true;
        if (part->isWindow())
            return false;
    }
    return false;
}

} // namespace platform

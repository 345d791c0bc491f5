/*
 * Enter, leave and hide events all go through showHot, which records the state and picks the icon,
 * so a later setImage keeps showing the matching image.
 */
#include "platform/qt/KitButton.h"

namespace platform {

KitButton::KitButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    // Both are off because autoDefault would make the button the dialog's default whenever it
    // takes the focus.
    setAutoDefault(false);
    setDefault(false);
}

void KitButton::setImage(const QPixmap& normal, const QPixmap& hot) {
    m_normal = normal;
    m_hotImage = hot;
    // The icon is sized in device-independent pixels, so a 32x32 pixmap with a device pixel ratio
    // of 2 shows at 16x16.
    if (!normal.isNull())
        setIconSize(normal.deviceIndependentSize().toSize());
    showHot(m_hot);
}

void KitButton::enterEvent(QEnterEvent* event) {
    showHot(true);
    QPushButton::enterEvent(event);
}

void KitButton::leaveEvent(QEvent* event) {
    showHot(false);
    QPushButton::leaveEvent(event);
}

// A button hidden under the mouse gets no leave event; it shows again cold.
void KitButton::hideEvent(QHideEvent* event) {
    showHot(false);
    QPushButton::hideEvent(event);
}

void KitButton::showHot(bool hot) {
    m_hot = hot;
    const QPixmap& image = hot && !m_hotImage.isNull() ? m_hotImage : m_normal;
    setIcon(image.isNull() ? QIcon() : QIcon(image));
}

} // namespace platform

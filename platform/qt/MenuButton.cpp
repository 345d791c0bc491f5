/*
 * A click opens the popup modally, and command() then holds the chosen action's int data.
 */
#include "platform/qt/MenuButton.h"

#include <QAction>
#include <QMenu>

namespace platform {

MenuButton::MenuButton(const QString& text, QWidget* parent) : KitButton(text, parent) {
    connect(this, &QPushButton::clicked, this, &MenuButton::openPopup);
}

void MenuButton::openPopup() {
    // This is reset first, so a missing menu or a dismissed popup reads as 0.
    m_command = 0;
    if (!m_menu)
        return;
    const QAction* chosen = m_menu->exec(mapToGlobal(QPoint(0, height())));
    m_command = chosen ? chosen->data().toInt() : 0;
    if (m_command != 0)
        emit commandChosen();
}

} // namespace platform

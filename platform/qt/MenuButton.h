#pragma once
// A kit button that opens a popup menu under itself, aligned to its left edge.
// It keeps the id of the command chosen (the action's data, an int; 0 when the
// menu was dismissed) and emits commandChosen only when a command was chosen.

#include "platform/qt/KitButton.h"

#include <QPointer>

#include <QMenu>

namespace platform {

class MenuButton : public KitButton {
    Q_OBJECT
public:
    explicit MenuButton(const QString& text = {}, QWidget* parent = nullptr);

    // The popup; not owned (the page keeps its menu).
    void setPopup(QMenu* menu) { m_menu = menu; }
    int command() const { return m_command; }

signals:
    void commandChosen();

private:
    void openPopup();

    QPointer<QMenu> m_menu;
    int m_command = 0;
};

} // namespace platform

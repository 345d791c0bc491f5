#pragma once
// A push button with an image left of its caption that turns to its "hot"
// image while the mouse is over it, and a tooltip. It is never a default
// button: Enter presses nothing in the kit dialogs.

#include <QPixmap>
#include <QPushButton>

namespace platform {

class KitButton : public QPushButton {
    Q_OBJECT
public:
    explicit KitButton(const QString& text = {}, QWidget* parent = nullptr);

    // hot may be null: the normal image then serves always.
    void setImage(const QPixmap& normal, const QPixmap& hot = {});
    void setTooltip(const QString& text) { setToolTip(text); }
    // Whether the hot image is the one shown.
    bool isHot() const { return m_hot; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showHot(bool hot);

    QPixmap m_normal;
    QPixmap m_hotImage;
    bool m_hot = false;
};

} // namespace platform

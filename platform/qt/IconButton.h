#pragma once
// A flat icon button for the title-bar pair (minimise, close) and the
// information buttons: no border, transparent background (the picture behind
// shows around the icon), one icon while the mouse is outside and another while
// it is over the button or the button is pressed, and a tooltip wrapped at
// 400 pixels.

#include <QPixmap>
#include <QToolButton>

namespace platform {

class IconButton : public QToolButton {
    Q_OBJECT
public:
    explicit IconButton(QWidget* parent = nullptr);

    // hot may be null: the normal icon then serves in every state.
    void setIcons(const QPixmap& normal, const QPixmap& hot = {});
    void setTooltipText(const QString& text);
    bool isHot() const { return m_hot; }

protected:
    bool event(QEvent* event) override;

private:
    void updateIcon();

    QPixmap m_normal;
    QPixmap m_hotImage;
    bool m_hot = false;
};

// The tooltip text as shown: unchanged when it fits in maxWidth pixels,
// otherwise rich text that wraps at that width.
QString wrappedToolTip(const QString& text, int maxWidth = 400);

} // namespace platform

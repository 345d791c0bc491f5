/*
 * A flat tool button that never takes the focus and shows one of two pixmaps: the hot one while it
 * is visible and under the mouse or held down, the normal one otherwise. updateIcon recomputes
 * this on the press and release signals and on enter, leave and hide events; wrappedToolTip wraps
 * long tooltips.
 */
#include "platform/qt/IconButton.h"

#include <QEvent>
#include <QFontMetrics>
#include <QToolTip>

namespace platform {

IconButton::IconButton(QWidget* parent) : QToolButton(parent) {
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(
        QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
    connect(this, &QToolButton::pressed, this, &IconButton::updateIcon);
    connect(this, &QToolButton::released, this, &IconButton::updateIcon);
}

void IconButton::setIcons(const QPixmap& normal, const QPixmap& hot) {
    m_normal = normal;
    m_hotImage = hot;
    if (!normal.isNull())
        setIconSize(normal.deviceIndependentSize().toSize());
    updateIcon();
}

void IconButton::setTooltipText(const QString& text) {
    setToolTip(wrappedToolTip(text));
}

bool IconButton::event(QEvent* event) {
    const bool handled = QToolButton::event(event);
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::Hide:
        updateIcon();
        break;
    default:
        break;
    }
    return handled;
}

void IconButton::updateIcon() {
    m_hot = isVisible() && (underMouse() || isDown());
    // Hot with no hot image falls back to the normal one; a null pixmap clears the icon.
    const QPixmap& image = m_hot && !m_hotImage.isNull() ? m_hotImage : m_normal;
    setIcon(image.isNull() ? QIcon() : QIcon(image));
}

QString wrappedToolTip(const QString& text, int maxWidth) {
    // Text no wider than maxWidth in the tooltip font stays plain; wider text is escaped and
    // placed in a fixed-width table, so the tooltip wraps it as rich text.
    if (text.isEmpty() || QFontMetrics(QToolTip::font()).horizontalAdvance(text) <= maxWidth)
        return text;
    return QStringLiteral("<table width=\"%1\"><tr><td>%2</td></tr></table>")
        .arg(maxWidth)
        .arg(text.toHtmlEscaped());
}

} // namespace platform

#pragma once
// The layouts were made for a narrower dialog font than the desktop's: a radio
// button or check box whose caption does not fit its rectangle is widened to
// its caption, up to the next control on its row, so that the text is not cut.

#include <QAbstractButton>

#include <algorithm>

// Widens `button` to the width its caption needs, without passing the pixel
// column `rightLimit` (the left edge of the next control on its row, or the
// page's inner edge). Never narrows it.
inline void widenToText(QAbstractButton* button, int rightLimit) {
    button->ensurePolished();
    const int wanted = std::min(button->sizeHint().width(), rightLimit - button->x());
    if (wanted > button->width())
        button->resize(wanted, button->height());
}

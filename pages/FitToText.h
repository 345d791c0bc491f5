#pragma once
// The layouts were made for a narrower dialog font than the desktop's: a radio
// button or check box whose caption does not fit its rectangle is widened to
// its caption, up to the next control on its row, so that the text is not cut;
// so is a status line, or, where its row has no room, it wraps onto the
// lines above it.

#include <QAbstractButton>
#include <QLabel>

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

// Gives the one-line label `label`, laid out at `line`, the width its text
// needs, up to the pixel column `rightLimit`; never narrower than `line`.
inline void widenLabelToText(QLabel* label, const QRect& line, int rightLimit) {
    label->ensurePolished();
    const int wanted = std::min(label->sizeHint().width(), rightLimit - line.x());
    label->setGeometry(line.x(), line.y(), std::max(line.width(), wanted), line.height());
}

// Lets the label `label`, laid out at `line`, wrap a text longer than the
// line onto lines above it: its bottom stays, its top rises as far as the
// text needs.
inline void wrapLabelUpwards(QLabel* label, const QRect& line) {
    label->ensurePolished();
    label->setWordWrap(true);
    const int needed = std::max(line.height(), label->heightForWidth(line.width()));
    label->setGeometry(line.x(), line.y() + line.height() - needed, line.width(), needed);
}

#pragma once
// Dialog units of the page layouts converted to pixels: the pages were laid out
// in units of an 8-point dialog font at 96 dpi, where one horizontal unit is
// 1.5 px and one vertical unit 1.625 px (a 520 x 300 page is 780 x 488 px).
// Halves round up. A rectangle converts its edges, so that controls that touch
// in units still touch in pixels.

#include <QRect>
#include <QSize>

namespace platform {

// Units are never negative in the layouts.
constexpr int dluToPixelsX(int units) {
    return (units * 3 + 1) / 2;
}
constexpr int dluToPixelsY(int units) {
    return (units * 13 + 4) / 8;
}

inline QSize dluSize(int width, int height) {
    return {dluToPixelsX(width), dluToPixelsY(height)};
}

// x, y, width, height in dialog units, as the layouts give them.
inline QRect dluRect(int x, int y, int width, int height) {
    const int left = dluToPixelsX(x);
    const int top = dluToPixelsY(y);
    return {left, top, dluToPixelsX(x + width) - left, dluToPixelsY(y + height) - top};
}

} // namespace platform

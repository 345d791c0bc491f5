#pragma once
// WCAG 2 colour contrast for the widget tests: the relative luminance of an
// sRGB colour, and the contrast ratio of two colours, from 1 (the same) to 21
// (black on white).

#include <QColor>

#include <algorithm>
#include <cmath>

namespace qttest {

inline double luminance(const QColor& c) {
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

inline double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace qttest

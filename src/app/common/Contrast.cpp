#include "Contrast.h"

#include <algorithm>
#include <cmath>

namespace kestrune::Contrast {

namespace {

double luminance(const QColor& colour) {
    const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

QColor mixed(const QColor& from, const QColor& to, double share) {
    const auto channel = [share](double a, double b) { return a + (b - a) * share; };
    return QColor::fromRgbF(static_cast<float>(channel(from.redF(), to.redF())),
                            static_cast<float>(channel(from.greenF(), to.greenF())),
                            static_cast<float>(channel(from.blueF(), to.blueF())));
}

// Rounding to 8-bit channels and the antialiasing of glyphs take a little off.
constexpr double margin = 0.15;
// The most secondary text is dimmed, where the scheme leaves room for it.
constexpr double mostDimmed = 0.45;

}  // namespace

double ratio(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor atLeast(const QColor& colour, const QColor& background, double minimum) {
    if (ratio(colour, background) >= minimum + margin) return colour;
    const QColor extreme = ratio(Qt::black, background) > ratio(Qt::white, background) ? QColor(Qt::black) : QColor(Qt::white);
    for (int step = 1; step <= 20; ++step) {
        const QColor candidate = mixed(colour, extreme, step / 20.0);
        if (ratio(candidate, background) >= minimum + margin) return candidate;
    }
    return extreme;
}

QColor secondaryText(const QPalette& palette) {
    const QColor ink = palette.color(QPalette::WindowText);
    const QColor window = palette.color(QPalette::Window), card = palette.color(QPalette::Base);
    const auto reads = [&](const QColor& c) { return ratio(c, window) >= text + margin && ratio(c, card) >= text + margin; };
    QColor best = ink;
    for (int step = 1; step <= 9; ++step) {
        const QColor candidate = mixed(ink, window, mostDimmed * step / 9.0);
        if (!reads(candidate)) break;
        best = candidate;
    }
    if (reads(best)) return best;
    // A scheme whose own text reads badly: make it read at least on the cards.
    return atLeast(ink, card, text);
}

}  // namespace kestrune::Contrast

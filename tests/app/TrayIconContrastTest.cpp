// How the drawn tray icon stands out from a panel, measured as the desktop tests measure it
// on a real panel's screen: composited over the panel, the pixels that change between on
// and paused are the icon's place, and each state's figure is the 90th percentile of their
// contrast with the panel. A panel of any grey, light to dark, and a few tinted ones, stand in
// for the panels whose colour Kestrune cannot know (an XEmbed tray, waybar, LXQt, MATE,
// trayer, Cinnamon).

#include "tray/StatusItem.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace kestrune {
namespace {

double panelLuminance(QRgb colour) {
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(colour)) + 0.7152 * linear(qGreen(colour)) + 0.0722 * linear(qBlue(colour));
}

double panelContrast(QRgb a, QRgb b) {
    const double la = panelLuminance(a), lb = panelLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QImage onPanel(const QIcon& icon, int size, QColor panel) {
    QImage shot(size + 8, size + 8, QImage::Format_RGB32);
    shot.fill(panel);
    QPainter painter(&shot);
    painter.drawPixmap(4, 4, icon.pixmap(QSize(size, size)));
    return shot;
}

struct Figures {
    double on = 1, paused = 1;
};

Figures measure(const QImage& on, const QImage& paused, QRgb panel) {
    std::vector<QPoint> place;
    for (int y = 0; y < on.height(); ++y)
        for (int x = 0; x < on.width(); ++x) {
            const QRgb a = on.pixel(x, y), b = paused.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 24)
                place.push_back({x, y});
        }
    const auto ink = [&](const QImage& shot) {
        std::vector<double> ratios;
        for (const QPoint& p : place) ratios.push_back(panelContrast(shot.pixel(p), panel));
        std::sort(ratios.begin(), ratios.end());
        return ratios.empty() ? 1.0 : ratios[static_cast<std::size_t>(0.9 * double(ratios.size() - 1))];
    };
    return {ink(on), ink(paused)};
}

TEST(TrayIconContrastTest, TheDrawnIconStandsOutOnAnyPanel) {
    std::vector<QColor> panels;
    for (int grey = 0; grey <= 255; grey += 15) panels.emplace_back(grey, grey, grey);
    panels.insert(panels.end(), {QColor(0x2e, 0x34, 0x40), QColor(0x3d, 0xae, 0xe9), QColor(0xd6, 0xd2, 0xc4),
                                 QColor(0x5c, 0x61, 0x6c)});
    double lowestOn = 99, lowestPaused = 99;
    for (const int size : {16, 22, 24, 32}) {
        for (const QColor& panel : panels) {
            const Figures figures = measure(onPanel(StatusItem::icon(false), size, panel),
                                            onPanel(StatusItem::icon(true), size, panel), panel.rgb());
            EXPECT_GE(figures.on, 3.0) << size << " px on " << panel.name().toStdString();
            EXPECT_GE(figures.paused, 2.0) << size << " px paused on " << panel.name().toStdString();
            lowestOn = std::min(lowestOn, figures.on);
            lowestPaused = std::min(lowestPaused, figures.paused);
        }
    }
    std::printf("tray icon on any panel: on %.2f:1, paused %.2f:1 at the lowest\n", lowestOn, lowestPaused);
}

}  // namespace
}  // namespace kestrune

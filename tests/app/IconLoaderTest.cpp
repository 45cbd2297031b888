#include "common/IconLoader.h"

#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QPixmap>

#include <gtest/gtest.h>

namespace kestrune {
namespace {

// The opaque pixels of `image`, and whether they all have `colour`.
struct Ink {
    int pixels = 0;
    bool allInColour = true;
};

Ink inkOf(const QImage& image, const QColor& colour) {
    Ink ink;
    const QImage plain = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            const QColor pixel = plain.pixelColor(x, y);
            if (pixel.alpha() < 255) continue;
            ++ink.pixels;
            if (pixel.rgb() != colour.rgb()) ink.allInColour = false;
        }
    }
    return ink;
}

TEST(IconLoaderTest, SymbolsDrawAtTheSizeAndScaleAskedInThePaletteColourOfTheirMode) {
    const QPalette palette = QGuiApplication::palette();
    struct Case {
        qreal scale;
        QIcon::Mode mode;
        QColor colour;
    };
    const Case cases[] = {
        {1.0, QIcon::Normal, palette.color(QPalette::WindowText)},
        {2.0, QIcon::Normal, palette.color(QPalette::WindowText)},
        {1.0, QIcon::Disabled, palette.color(QPalette::Disabled, QPalette::WindowText)},
        {1.0, QIcon::Selected, palette.color(QPalette::HighlightedText)},
    };
    for (const QString& name : {QStringLiteral("gearshape"), QStringLiteral("music.note"), QStringLiteral("globe")}) {
        const QIcon icon = IconLoader::symbol(name);
        ASSERT_FALSE(icon.isNull()) << name.toStdString();
        for (const Case& c : cases) {
            SCOPED_TRACE(name.toStdString() + " at scale " + std::to_string(c.scale) + ", mode " + std::to_string(c.mode));
            const QPixmap pixmap = icon.pixmap(QSize(24, 24), c.scale, c.mode);
            EXPECT_EQ(pixmap.deviceIndependentSize().toSize(), QSize(24, 24));
            EXPECT_EQ(pixmap.size(), QSize(24, 24) * c.scale) << "drawn in device pixels, not scaled up";
            const Ink ink = inkOf(pixmap.toImage(), c.colour);
            EXPECT_GT(ink.pixels, 24 * c.scale) << "the symbol is drawn, not left blank";
            EXPECT_TRUE(ink.allInColour);
        }
    }
}

TEST(IconLoaderTest, AnUnknownSymbolIsNull) { EXPECT_TRUE(IconLoader::symbol(QStringLiteral("no.such.symbol")).isNull()); }

}  // namespace
}  // namespace kestrune

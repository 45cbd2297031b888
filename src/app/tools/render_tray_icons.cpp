// Build-time tool: draws the tray icon from its SVG symbol at every size the panel may ask
// for, normal and dimmed, as raw premultiplied ARGB32 images. Kestrune loads these
// instead of rendering the SVG at start, which would pull the whole SVG and antialiased
// painting machinery into memory for the life of a process that otherwise sleeps.
//
//   render_tray_icons <symbol.svg> <output-dir>
//   -> <output-dir>/tray-{normal,dimmed}-<size>.argb, and tray-glyph-{normal,dimmed}-<size>.argb:
//      the shape alone in white, which Kestrune fills with the panel's text colour where it
//      knows it
#include "TrayIconSizes.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cstdio>

namespace {

QImage glyph(QSvgRenderer& renderer, int size, const QColor& colour) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal inset = size / 16.0;
    renderer.render(&painter, QRectF(inset, inset, size - 2 * inset, size - 2 * inset));
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), colour);
    return image;
}

// Paused, the note is struck through, as a muted sound is: a shape, not only a shade, so it
// reads as paused on any panel and to those who cannot tell faint from full.
QLineF strike(int size) { return QLineF(size * 0.14, size * 0.14, size * 0.86, size * 0.86); }
qreal strikeWidth(int size) { return std::max(1.5, size / 11.0); }

void drawStrike(QPainter& painter, int size, const QColor& colour, qreal extra) {
    painter.setPen(QPen(colour, strikeWidth(size) + 2 * extra, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(strike(size));
}

// The note with a gap cut around the strike, so that the strike stands clear of it.
QImage cutForStrike(QImage note, int size) {
    QPainter painter(&note);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    drawStrike(painter, size, Qt::black, strikeWidth(size) * 0.8);
    return note;
}

qreal rimWidth(int size) { return size >= 32 ? 1.5 : 1.0; }

// A light shape with a dark rim reads on light, mid and dark panels alike: the rim where the
// panel is light, the body where it is dark.
QImage withRim(const QImage& light, const QImage& dark, int size) {
    QImage full(size, size, QImage::Format_ARGB32_Premultiplied);
    full.fill(Qt::transparent);
    QPainter painter(&full);
    for (const QPointF offset : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1)})
        painter.drawImage(offset * rimWidth(size), dark);
    painter.drawImage(0, 0, light);
    return full;
}

QImage faded(const QImage& image, qreal opacity) {
    QImage result(image.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setOpacity(opacity);
    painter.drawImage(0, 0, image);
    return result;
}

const QColor body(0xf5, 0xf5, 0xf5);
const QColor rim(0, 0, 0, 230);

QImage trayIcon(QSvgRenderer& renderer, int size, bool paused) {
    if (!paused) return withRim(glyph(renderer, size, body), glyph(renderer, size, rim), size);
    // The note faded behind a strike at full strength: every pixel differs from the note on.
    QImage icon = faded(withRim(cutForStrike(glyph(renderer, size, body), size),
                                cutForStrike(glyph(renderer, size, rim), size), size),
                        kestrune::trayDimmedOpacity);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    drawStrike(painter, size, rim, rimWidth(size));
    drawStrike(painter, size, body, 0);
    return icon;
}

// For a panel whose text colour is known: coverage alone, filled with that colour later.
QImage trayGlyph(QSvgRenderer& renderer, int size, bool paused) {
    if (!paused) return glyph(renderer, size, Qt::white);
    QImage icon = faded(cutForStrike(glyph(renderer, size, Qt::white), size), kestrune::trayDimmedOpacity);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    drawStrike(painter, size, Qt::white, 0);
    return icon;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: render_tray_icons <symbol.svg> <output-dir>\n", stderr);
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render_tray_icons: cannot read %s\n", argv[1]);
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[2]));
    auto write = [&out](const QString& name, const QImage& image) {
        QFile file(out.filePath(name));
        if (file.open(QIODevice::WriteOnly) &&
            file.write(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()) == image.sizeInBytes())
            return true;
        std::fprintf(stderr, "render_tray_icons: cannot write %s\n", qPrintable(file.fileName()));
        return false;
    };
    for (const int size : kestrune::trayIconSizes) {
        for (const bool paused : {false, true}) {
            if (!write(kestrune::trayIconFile(paused, size), trayIcon(renderer, size, paused))) return 1;
            if (!write(kestrune::trayGlyphFile(paused, size), trayGlyph(renderer, size, paused))) return 1;
        }
    }
    return 0;
}

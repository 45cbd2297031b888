// Build-time tool: draws the tray icon from its SVG symbol at every size the panel may ask
// for, normal and dimmed, as raw premultiplied ARGB32 images. Kestrune loads these
// instead of rendering the SVG at start, which would pull the whole SVG and antialiased
// painting machinery into memory for the life of a process that otherwise sleeps.
//
//   render_tray_icons <symbol.svg> <output-dir>
//   -> <output-dir>/tray-{normal,dimmed}-<size>.argb, and tray-glyph-<size>.argb: the note
//      alone in white, which Kestrune fills with the panel's text colour where it knows it
#include "TrayIconSizes.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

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

// A light note with a dark rim reads on light and dark panels alike.
QImage trayIcon(QSvgRenderer& renderer, int size, bool dimmed) {
    const QImage rim = glyph(renderer, size, QColor(0, 0, 0, 150));
    const QImage note = glyph(renderer, size, QColor(0xf2, 0xf2, 0xf2));
    QImage full(size, size, QImage::Format_ARGB32_Premultiplied);
    full.fill(Qt::transparent);
    QPainter painter(&full);
    const qreal rimWidth = size >= 32 ? 1.5 : 1.0;
    for (const QPointF offset : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1)})
        painter.drawImage(offset * rimWidth, rim);
    painter.drawImage(0, 0, note);
    painter.end();
    if (!dimmed) return full;

    // The whole icon faded at once, so the overlapping rim does not add up.
    QImage faded(size, size, QImage::Format_ARGB32_Premultiplied);
    faded.fill(Qt::transparent);
    QPainter fade(&faded);
    fade.setOpacity(kestrune::trayDimmedOpacity);
    fade.drawImage(0, 0, full);
    return faded;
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
        for (const bool dimmed : {false, true})
            if (!write(kestrune::trayIconFile(dimmed, size), trayIcon(renderer, size, dimmed))) return 1;
        if (!write(kestrune::trayGlyphFile(size), glyph(renderer, size, Qt::white))) return 1;
    }
    return 0;
}

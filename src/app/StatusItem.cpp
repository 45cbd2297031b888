#include "StatusItem.h"

#include "common/IconLoader.h"

#include <QCursor>
#include <QPainter>
#include <QSvgRenderer>

namespace kestrune {

StatusItem::StatusItem(std::function<void()> menuNeedsUpdate) {
    connect(&menu_, &QMenu::aboutToShow, this, std::move(menuNeedsUpdate));
    tray_.setContextMenu(&menu_);
    // A plain click opens the menu too, as the menu-bar item of the original does.
    connect(&tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) menu_.popup(QCursor::pos());
    });
}

StatusItem::~StatusItem() { tray_.hide(); }

void StatusItem::setLook(bool dimmed, const QString& toolTip) {
    if (!lookSet_ || dimmed != dimmed_) tray_.setIcon(icon(dimmed));
    dimmed_ = dimmed;
    lookSet_ = true;
    if (tray_.toolTip() != toolTip) tray_.setToolTip(toolTip);
    if (!tray_.isVisible()) tray_.show();
}

QIcon StatusItem::icon(bool dimmed) {
    QSvgRenderer renderer(IconLoader::symbolPath(QStringLiteral("music.note")));
    QIcon result;
    for (const int size : {16, 22, 24, 32, 48, 64}) {
        const auto glyph = [&](const QColor& colour) {
            QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            const qreal inset = size / 16.0;
            renderer.render(&painter, QRectF(inset, inset, size - 2 * inset, size - 2 * inset));
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(image.rect(), colour);
            return image;
        };
        const QImage rim = glyph(QColor(0, 0, 0, 150));
        const QImage note = glyph(QColor(0xf2, 0xf2, 0xf2));

        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setOpacity(dimmed ? 0.4 : 1.0);
        const qreal rimWidth = size >= 32 ? 1.5 : 1.0;
        for (const QPointF offset : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1)})
            painter.drawImage(offset * rimWidth, rim);
        painter.drawImage(0, 0, note);
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}

}  // namespace kestrune

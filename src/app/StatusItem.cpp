#include "StatusItem.h"

#include "TrayIconSizes.h"

#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <QResource>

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
    // Drawn when Kestrune was built: rendering the SVG here would keep the SVG and
    // painting code resident for good.
    QIcon result;
    for (const int size : trayIconSizes) {
        const QResource resource(QStringLiteral(":/tray/") + trayIconFile(dimmed, size));
        const QByteArray data = resource.uncompressedData();
        if (data.size() != qsizetype(size) * size * 4) continue;
        const QImage image(reinterpret_cast<const uchar*>(data.constData()), size, size, size * 4,
                           QImage::Format_ARGB32_Premultiplied);
        result.addPixmap(QPixmap::fromImage(image.copy()));
    }
    return result;
}

}  // namespace kestrune

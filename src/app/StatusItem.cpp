#include "StatusItem.h"

#include "TrayIconSizes.h"

#include <QCursor>
#include <QGuiApplication>
#include <QIconEngine>
#include <QImage>
#include <QPixmap>
#include <QResource>

#include <utility>

namespace kestrune {

namespace {

// The drawn pictures under a theme icon name. A panel that finds the name in its icon theme
// draws that symbolic icon in its own colours; others use the pictures. Qt sends the
// engine's name as the item's icon name, and nothing here loads the theme or an SVG.
class NamedIconEngine final : public QIconEngine {
public:
    NamedIconEngine(QString name, QIcon pictures) : name_(std::move(name)), pictures_(std::move(pictures)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        pictures_.paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return pictures_.pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return pictures_.actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return pictures_.availableSizes(mode, state);
    }
    QString iconName() override { return name_; }
    QIconEngine* clone() const override { return new NamedIconEngine(name_, pictures_); }

private:
    QString name_;
    QIcon pictures_;
};

}  // namespace

StatusItem::StatusItem(std::function<void()> menuNeedsUpdate) {
    connect(&menu_, &QMenu::aboutToShow, this, std::move(menuNeedsUpdate));
    tray_.setContextMenu(&menu_);
    // A plain click opens the menu too: everything Kestrune offers is in it.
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

QString StatusItem::iconName(bool dimmed) {
    const QString id = QGuiApplication::desktopFileName();
    if (id.isEmpty()) return {};
    return id + (dimmed ? QStringLiteral("-paused-symbolic") : QStringLiteral("-symbolic"));
}

QIcon StatusItem::icon(bool dimmed) {
    // Drawn when Kestrune was built: rendering the SVG here would keep the SVG and
    // painting code resident for good.
    QIcon drawn;
    for (const int size : trayIconSizes) {
        const QResource resource(QStringLiteral(":/tray/") + trayIconFile(dimmed, size));
        const QByteArray data = resource.uncompressedData();
        if (data.size() != qsizetype(size) * size * 4) continue;
        const QImage image(reinterpret_cast<const uchar*>(data.constData()), size, size, size * 4,
                           QImage::Format_ARGB32_Premultiplied);
        drawn.addPixmap(QPixmap::fromImage(image.copy()));
    }
    if (drawn.isNull()) return drawn;
    return QIcon(new NamedIconEngine(iconName(dimmed), drawn));
}

}  // namespace kestrune

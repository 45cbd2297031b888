#include "StatusItem.h"

#include "TrayIconSizes.h"
#include "linux/tray/DBusMenuExporter.h"
#include "linux/tray/StatusNotifierItem.h"
#include "tray/QMenuTrayFeed.h"

#include <QCursor>
#include <QGuiApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QResource>
#include <QStandardPaths>

#include <utility>

namespace kestrune {

namespace {

// The drawn pictures under a theme icon name, so that the icon says which theme icon it
// stands for without loading the theme or an SVG.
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

// Whether the theme icon `name` is installed in a data folder, where hosts find it too. A name
// a host cannot find shows as a missing image; without it hosts draw the pictures we send.
bool themeIconInstalled(const QString& name) {
    return !name.isEmpty() && !QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                      QStringLiteral("icons/hicolor/symbolic/apps/") + name +
                                                          QStringLiteral(".svg"))
                                   .isEmpty();
}

// The glyph's coverage (its alpha) filled with `colour`.
QImage filled(const QImage& glyph, const QColor& colour) {
    QImage image = glyph;
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), colour);
    return image;
}

}  // namespace

StatusItem::StatusItem(std::function<void()> menuNeedsUpdate, std::optional<QDBusConnection> bus,
                       std::optional<QColor> panelText)
    : menuNeedsUpdate_(std::move(menuNeedsUpdate)), panelText_(std::move(panelText)) {
    connect(&menu_, &QMenu::aboutToShow, this, [this] { menuNeedsUpdate_(); });
    if (bus && bus->isConnected()) {
        feed_ = std::make_unique<QMenuTrayFeed>(menu_, [this] { menuNeedsUpdate_(); });
        notifier_ = std::make_unique<StatusNotifierItem>(*bus, *feed_);
        connect(notifier_.get(), &StatusNotifierItem::registrationChanged, this, &StatusItem::updateXEmbedIcon);
        // Only from hosts that ignore ItemIsMenu; right where the pointer is, as on X11.
        connect(notifier_.get(), &StatusNotifierItem::menuRequested, this, [this] { menu_.popup(QCursor::pos()); });
    }
    updateXEmbedIcon();
}

StatusItem::~StatusItem() {
    if (xembed_) xembed_->hide();
}

void StatusItem::setLook(bool dimmed, const QString& name, const QString& status, const QString& notes) {
    // The state in the title too: some hosts (LXQt) show the title alone.
    const QString toolTipTitle = name + QStringLiteral(": ") + status;
    const QString toolTipText = notes.isEmpty() ? status : status + QLatin1Char('\n') + notes;
    const bool iconChanged = !lookSet_ || dimmed != dimmed_;
    const bool toolTipChanged = toolTipTitle != toolTipTitle_ || toolTipText != toolTipText_;
    if (lookSet_ && !iconChanged && !toolTipChanged) return;
    if (iconChanged) icon_ = icon(dimmed, panelText_);
    dimmed_ = dimmed;
    toolTipTitle_ = toolTipTitle;
    toolTipText_ = toolTipText;
    notes_ = notes;
    lookSet_ = true;
    if (notifier_) {
        const QString themeName = iconName(dimmed_);
        notifier_->setLook({themeIconInstalled(themeName) ? themeName : QString(), icon_, toolTipTitle_, toolTipText_});
        // What the menu shows follows the same state; panels holding a copy get the new one.
        scheduleMenuRefresh();
    }
    if (xembed_) {
        if (iconChanged) xembed_->setIcon(icon_);
        xembed_->setToolTip(toolTip());
        if (!xembed_->isVisible()) xembed_->show();
    }
}

QString StatusItem::toolTip() const { return notes_.isEmpty() ? toolTipTitle_ : toolTipTitle_ + QLatin1Char('\n') + notes_; }

void StatusItem::menuContentsChanged() { scheduleMenuRefresh(); }

void StatusItem::scheduleMenuRefresh() {
    if (!notifier_ || menuRefreshPending_) return;
    menuRefreshPending_ = true;
    // After the change that asked for it has settled, and once for a burst of changes.
    QMetaObject::invokeMethod(
        this,
        [this] {
            menuRefreshPending_ = false;
            notifier_->menuExporter().refresh();
        },
        Qt::QueuedConnection);
}

// Qt's tray icon speaks StatusNotifierItem itself whenever a watcher is there, so it is made
// only on X11 once no watcher has taken our item: then it docks in an XEmbed tray.
void StatusItem::updateXEmbedIcon() {
    const bool standIn = QGuiApplication::platformName() == QLatin1String("xcb")
                             ? !notifier_ || notifier_->registered() == false
                             : !notifier_;
    if (standIn == bool(xembed_)) return;
    if (!standIn) {
        xembed_->hide();
        xembed_.reset();
        return;
    }
    xembed_ = std::make_unique<QSystemTrayIcon>();
    xembed_->setContextMenu(&menu_);
    // A plain click opens the menu too: everything Kestrune offers is in it.
    connect(xembed_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) menu_.popup(QCursor::pos());
    });
    if (!lookSet_) return;  // shown with its first look
    xembed_->setIcon(icon_);
    xembed_->setToolTip(toolTip());
    xembed_->show();
}

QString StatusItem::iconName(bool dimmed) {
    const QString id = QGuiApplication::desktopFileName();
    if (id.isEmpty()) return {};
    return id + (dimmed ? QStringLiteral("-paused-symbolic") : QStringLiteral("-symbolic"));
}

QIcon StatusItem::icon(bool dimmed, std::optional<QColor> panelText) {
    // Drawn when Kestrune was built: rendering the SVG here would keep the SVG and
    // painting code resident for good.
    QIcon drawn;
    for (const int size : trayIconSizes) {
        const QResource resource(QStringLiteral(":/tray/") + (panelText ? trayGlyphFile(dimmed, size) : trayIconFile(dimmed, size)));
        const QByteArray data = resource.uncompressedData();
        if (data.size() != qsizetype(size) * size * 4) continue;
        QImage image = QImage(reinterpret_cast<const uchar*>(data.constData()), size, size, size * 4,
                              QImage::Format_ARGB32_Premultiplied)
                           .copy();
        if (panelText) image = filled(image, *panelText);
        drawn.addPixmap(QPixmap::fromImage(image));
    }
    if (drawn.isNull()) return drawn;
    return QIcon(new NamedIconEngine(iconName(dimmed), drawn));
}

}  // namespace kestrune

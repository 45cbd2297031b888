#pragma once

#include <QColor>
#include <QDBusConnection>
#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>
#include <optional>

namespace kestrune {

class QMenuTrayFeed;
class StatusNotifierItem;

// The tray icon with its menu. The menu is empty until it is about to open or a panel asks
// for it; then `menuNeedsUpdate` fills it, every time afresh.
//
// With a session bus the icon is a StatusNotifierItem of our own, which panels show as a
// menu on any click, with a tooltip in title and text. Only where no StatusNotifierWatcher
// answers on X11 does Qt's tray icon stand in, for trays that embed X11 windows.
class StatusItem final : public QObject {
    Q_OBJECT
public:
    // `panelText` is the colour the panel draws its symbols in, when known (panelTextColour):
    // the drawn pictures then take it.
    explicit StatusItem(std::function<void()> menuNeedsUpdate, std::optional<QDBusConnection> bus = std::nullopt,
                        std::optional<QColor> panelText = std::nullopt);
    ~StatusItem() override;

    // The tooltip: "name: status" as its title, in bold over the status and `notes` (lines,
    // maybe none) where the tray can; else the title over the notes.
    void setLook(bool dimmed, const QString& name, const QString& status, const QString& notes);
    bool dimmed() const { return dimmed_; }
    QString toolTip() const;
    // The contents of the menu changed while it is closed (players installed or removed):
    // panels that keep a copy of it are told.
    void menuContentsChanged();

    QMenu& menu() { return menu_; }
    // Qt's tray icon, while it stands in; null otherwise.
    QSystemTrayIcon* xembedIcon() const { return xembed_.get(); }

    // Named "<application ID>-symbolic", or "<application ID>-paused-symbolic" when dimmed,
    // so panels draw the theme's symbolic icon in their own colours; empty without an ID.
    static QString iconName(bool dimmed);
    // That name over our music-note symbol as drawn at build time: in `panelText` where the
    // panel's colour is known, else light with a dark rim so that it reads on light and dark
    // panels alike; the dimmed variant at 40% opacity. Null if the build left out the drawn
    // images.
    static QIcon icon(bool dimmed, std::optional<QColor> panelText = std::nullopt);

private:
    void followRegistration();
    void updateXEmbedIcon();
    void scheduleMenuRefresh();

    std::function<void()> menuNeedsUpdate_;
    QMenu menu_;
    std::unique_ptr<QMenuTrayFeed> feed_;
    std::unique_ptr<StatusNotifierItem> notifier_;
    std::unique_ptr<QSystemTrayIcon> xembed_;
    QIcon icon_;
    std::optional<QColor> panelText_;
    QString toolTipTitle_;
    QString toolTipText_;
    QString notes_;
    bool dimmed_ = false;
    bool lookSet_ = false;
    bool menuRefreshPending_ = false;
};

}  // namespace kestrune

#pragma once

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

#include <functional>

namespace kestrune {

// The tray icon with its menu. The menu is empty until it is about to open; then
// `menuNeedsUpdate` fills it, every time afresh.
class StatusItem final : public QObject {
    Q_OBJECT
public:
    explicit StatusItem(std::function<void()> menuNeedsUpdate);
    ~StatusItem() override;

    void setLook(bool dimmed, const QString& toolTip);
    bool dimmed() const { return dimmed_; }

    QSystemTrayIcon& tray() { return tray_; }
    QMenu& menu() { return menu_; }

    // Named "<application ID>-symbolic", or "<application ID>-paused-symbolic" when dimmed,
    // so panels draw the theme's symbolic icon in their own colours; empty without an ID.
    static QString iconName(bool dimmed);
    // That name over our music-note symbol as drawn at build time, light with a dark rim so
    // that it reads on light and dark panels alike; the dimmed variant at reduced opacity.
    // Null if the build left out the drawn images.
    static QIcon icon(bool dimmed);

private:
    QMenu menu_;
    QSystemTrayIcon tray_;
    bool dimmed_ = false;
    bool lookSet_ = false;
};

}  // namespace kestrune

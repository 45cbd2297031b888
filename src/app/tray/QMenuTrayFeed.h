#pragma once

#include "linux/tray/TrayMenu.h"

#include <QHash>
#include <QObject>

#include <functional>

class QAction;
class QMenu;

namespace kestrune {

// The tray menu as plain data for the tray protocol, read from a QMenu whose actions are
// updated in place. Each action gets a number the first time it is read and keeps it for
// as long as it lives, so a panel that read the menu earlier still reaches the same item.
class QMenuTrayFeed final : public TrayMenu {
public:
    // `refill` brings the menu up to date (the same callback QMenu::aboutToShow runs).
    QMenuTrayFeed(QMenu& menu, std::function<void()> refill);
    ~QMenuTrayFeed() override;
    QMenuTrayFeed(const QMenuTrayFeed&) = delete;
    QMenuTrayFeed& operator=(const QMenuTrayFeed&) = delete;

    void refill() override;
    std::vector<TrayMenuItem> items() const override;
    void activate(int id) override;

private:
    int idOf(QAction* action) const;
    std::vector<TrayMenuItem> read(const QMenu& menu, std::vector<const QMenu*>& path) const;

    QMenu& menu_;
    std::function<void()> refill_;
    // Numbers are never given out twice.
    mutable QHash<QAction*, int> ids_;
    mutable QHash<int, QAction*> actions_;
    mutable int nextId_ = 1;
    QObject guard_;  // disconnects the destruction watches with the feed
};

}  // namespace kestrune

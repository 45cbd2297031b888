#pragma once

#include <QIcon>
#include <QKeySequence>
#include <QString>

#include <vector>

namespace kestrune {

// One item of the tray menu as a panel draws it. Plain data: the application fills it from
// its own menu, and the tray protocol reads nothing else.
struct TrayMenuItem {
    enum class Toggle { none, checkmark, radio };

    // The item's own for as long as it exists, and never given to another; 0 is the root.
    int id = 0;
    bool separator = false;
    QString text;  // with Qt's '&' mnemonics
    bool enabled = true;
    bool visible = true;
    Toggle toggle = Toggle::none;
    bool checked = false;
    QIcon icon;
    QKeySequence shortcut;
    bool submenu = false;
    std::vector<TrayMenuItem> children;
};

// The menu the tray protocol publishes: what it reads, and where it sends a click.
class TrayMenu {
public:
    virtual ~TrayMenu() = default;

    // Fills the menu afresh from the current state; runs before a panel reads it whole.
    virtual void refill() = 0;
    // The items of the top level, with their submenus.
    virtual std::vector<TrayMenuItem> items() const = 0;
    // Item `id` was chosen. An id that is no longer in the menu, or names an item that
    // cannot be chosen, does nothing.
    virtual void activate(int id) = 0;
};

}  // namespace kestrune

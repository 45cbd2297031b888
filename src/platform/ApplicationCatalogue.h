#pragma once

#include "Icon.h"
#include "Subscription.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// The applications installed for this user: their desktop entries and icons.
class ApplicationCatalogue {
public:
    using ChangeHandler = std::function<void()>;

    virtual ~ApplicationCatalogue() = default;

    // The desktop entry (a file path) of the installed application, or none.
    virtual std::optional<std::string> desktopEntry(std::string_view bundleID) = 0;
    // Every installed entry of the application (one client as a deb, another as a flatpak),
    // the one desktopEntry() names first.
    virtual std::vector<std::string> desktopEntries(std::string_view bundleID) {
        auto entry = desktopEntry(bundleID);
        return entry ? std::vector<std::string>{std::move(*entry)} : std::vector<std::string>{};
    }
    virtual std::optional<Icon> icon(std::string_view desktopEntry) = 0;

    // `handler` runs on the main thread after applications were installed, changed or removed.
    Subscription observeChanges(ChangeHandler handler) { return changed_.subscribe(std::move(handler)); }

protected:
    void notifyChanged() const { changed_.notify(); }
    std::size_t observers() const { return changed_.subscribers(); }

private:
    Notifier changed_;
};

}  // namespace kestrune

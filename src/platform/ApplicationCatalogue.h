#pragma once

#include "Icon.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// The applications installed for this user: their desktop entries and icons.
class ApplicationCatalogue {
public:
    using ChangeHandler = std::function<void()>;
    using ObserverID = int;

    virtual ~ApplicationCatalogue() = default;

    // The desktop entry (a file path) of the installed application, or none.
    virtual std::optional<std::string> desktopEntry(std::string_view bundleID) = 0;
    virtual std::optional<Icon> icon(std::string_view desktopEntry) = 0;

    // `handler` runs on the main thread after applications were installed, changed or removed.
    ObserverID observeChanges(ChangeHandler handler) {
        const ObserverID id = nextObserver_++;
        handlers_.emplace(id, std::move(handler));
        return id;
    }
    void removeChangeObserver(ObserverID id) { handlers_.erase(id); }

protected:
    void notifyChanged() {
        // Copied first: a handler may remove itself or another while we walk.
        std::vector<ChangeHandler> current;
        for (const auto& [id, handler] : handlers_) current.push_back(handler);
        for (const auto& handler : current) handler();
    }

private:
    std::map<ObserverID, ChangeHandler> handlers_;
    ObserverID nextObserver_ = 1;
};

}  // namespace kestrune

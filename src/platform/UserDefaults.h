#pragma once

#include "Subscription.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kestrune {

using DefaultsValue = std::variant<bool, std::int64_t, std::string>;
enum class DefaultsType { boolean, integer, string };

// Per-user preferences. Subclasses store values; this class owns the typed reads,
// the registered defaults (kept in memory only) and the change notification.
class UserDefaults {
public:
    using Observer = std::function<void()>;

    virtual ~UserDefaults() = default;

    void registerDefaults(std::map<std::string, DefaultsValue, std::less<>> values);

    // A stored value of another type counts as absent, so it falls back like a missing key.
    bool boolForKey(std::string_view key) const;
    std::int64_t integerForKey(std::string_view key) const;
    std::optional<std::string> stringForKey(std::string_view key) const;

    void setBool(std::string_view key, bool value);
    void setInteger(std::string_view key, std::int64_t value);
    void setString(std::string_view key, std::string value);

    // `observer` runs after every write, synchronously, in the writer's call.
    Subscription observeChanges(Observer observer) { return changed_.subscribe(std::move(observer)); }

    // True while the latest write did not reach storage (a full disk, a file we must not
    // replace). The value still reads back for this run; observers hear of both.
    bool lastWriteFailed() const { return lastWriteFailed_; }

protected:
    // A stored value whose shape is not `type` counts as absent.
    virtual std::optional<DefaultsValue> load(std::string_view key, DefaultsType type) const = 0;
    // Returns whether the value reached storage; either way it reads back for this run.
    virtual bool store(std::string_view key, DefaultsValue value) = 0;
    // For subclasses that learn of changes made by another process.
    void notifyChanged() const { changed_.notify(); }

private:
    template <typename T>
    std::optional<T> typed(std::string_view key) const;
    void write(std::string_view key, DefaultsValue value);

    std::map<std::string, DefaultsValue, std::less<>> registered_;
    Notifier changed_;
    bool lastWriteFailed_ = false;
};

}  // namespace kestrune

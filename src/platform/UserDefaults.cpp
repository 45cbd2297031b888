#include "UserDefaults.h"

#include <type_traits>

namespace kestrune {

void UserDefaults::registerDefaults(std::map<std::string, DefaultsValue, std::less<>> values) {
    for (auto& [key, value] : values) registered_.insert_or_assign(key, std::move(value));
}

template <typename T>
std::optional<T> UserDefaults::typed(std::string_view key) const {
    constexpr DefaultsType type = std::is_same_v<T, bool>           ? DefaultsType::boolean
                                  : std::is_same_v<T, std::int64_t> ? DefaultsType::integer
                                                                    : DefaultsType::string;
    if (auto stored = load(key, type); stored && std::holds_alternative<T>(*stored)) return std::get<T>(*stored);
    if (auto it = registered_.find(key); it != registered_.end() && std::holds_alternative<T>(it->second))
        return std::get<T>(it->second);
    return std::nullopt;
}

bool UserDefaults::boolForKey(std::string_view key) const { return typed<bool>(key).value_or(false); }

std::int64_t UserDefaults::integerForKey(std::string_view key) const { return typed<std::int64_t>(key).value_or(0); }

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const { return typed<std::string>(key); }

void UserDefaults::setBool(std::string_view key, bool value) { write(key, value); }
void UserDefaults::setInteger(std::string_view key, std::int64_t value) { write(key, value); }
void UserDefaults::setString(std::string_view key, std::string value) { write(key, std::move(value)); }

void UserDefaults::write(std::string_view key, DefaultsValue value) {
    lastWriteFailed_ = !store(key, std::move(value));
    notifyChanged();
}

}  // namespace kestrune

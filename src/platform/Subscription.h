#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace kestrune {

namespace detail {
struct SubscriberSlot;
struct SubscriberList;
}  // namespace detail

// Ends a subscription when dropped or reset. It may outlive what it subscribed to: the
// subscription then ended with its source, and dropping the handle does nothing.
class [[nodiscard]] Subscription {
public:
    Subscription() = default;
    ~Subscription() { reset(); }
    Subscription(Subscription&& other) noexcept;
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    // Ends it now: from here on the callback is not called, not even by a notification
    // under way, and it is destroyed as soon as it is not running.
    void reset();
    bool active() const;

private:
    friend class Notifier;
    Subscription(std::weak_ptr<detail::SubscriberList> list, std::weak_ptr<detail::SubscriberSlot> slot)
        : list_(std::move(list)), slot_(std::move(slot)) {}

    std::weak_ptr<detail::SubscriberList> list_;
    std::weak_ptr<detail::SubscriberSlot> slot_;
};

// The source side: callbacks subscribed to one kind of change, called in the order they
// subscribed. On the main thread only. A callback may end any subscription, its own
// included, subscribe anew (heard from the next notification on) or destroy the notifier,
// which ends every subscription at once.
class Notifier {
public:
    Notifier();
    ~Notifier();
    Notifier(const Notifier&) = delete;
    Notifier& operator=(const Notifier&) = delete;

    Subscription subscribe(std::function<void()> callback);
    // Calls every callback subscribed when it starts whose subscription has not ended since.
    void notify() const;
    std::size_t subscribers() const;

private:
    std::shared_ptr<detail::SubscriberList> list_;
};

}  // namespace kestrune

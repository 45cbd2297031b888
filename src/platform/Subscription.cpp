#include "Subscription.h"

#include <algorithm>
#include <utility>

namespace kestrune {

namespace detail {

struct SubscriberSlot {
    explicit SubscriberSlot(std::function<void()> f) : callback(std::move(f)) {}
    std::function<void()> callback;
    bool subscribed = true;
};

struct SubscriberList {
    std::vector<std::shared_ptr<SubscriberSlot>> slots;
};

}  // namespace detail

Subscription::Subscription(Subscription&& other) noexcept
    : list_(std::move(other.list_)), slot_(std::move(other.slot_)) {}

Subscription& Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        reset();
        list_ = std::move(other.list_);
        slot_ = std::move(other.slot_);
    }
    return *this;
}

void Subscription::reset() {
    if (auto slot = slot_.lock()) {
        slot->subscribed = false;
        // A notification under way holds the slot until its callback has returned.
        if (auto list = list_.lock()) std::erase(list->slots, slot);
    }
    list_.reset();
    slot_.reset();
}

bool Subscription::active() const {
    const auto slot = slot_.lock();
    return slot && slot->subscribed;
}

Notifier::Notifier() : list_(std::make_shared<detail::SubscriberList>()) {}

Notifier::~Notifier() {
    for (const auto& slot : list_->slots) slot->subscribed = false;
}

Subscription Notifier::subscribe(std::function<void()> callback) {
    auto slot = std::make_shared<detail::SubscriberSlot>(std::move(callback));
    list_->slots.push_back(slot);
    return Subscription(list_, slot);
}

void Notifier::notify() const {
    // A copy that owns the slots: the callbacks may change the list, end a subscription
    // (their own too, which must not destroy a callback while it runs) or destroy `this`.
    const auto slots = list_->slots;
    for (const auto& slot : slots) {
        if (slot->subscribed) slot->callback();
    }
}

std::size_t Notifier::subscribers() const { return list_->slots.size(); }

}  // namespace kestrune

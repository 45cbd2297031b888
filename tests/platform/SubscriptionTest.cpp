#include "platform/Subscription.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {
namespace {

TEST(Subscription, LastsAsLongAsItsHandleWhereverTheHandleMoves) {
    Notifier notifier;
    std::string heard;
    Subscription a = notifier.subscribe([&] { heard += 'a'; });
    {
        Subscription b = notifier.subscribe([&] { heard += 'b'; });
        notifier.notify();
    }
    notifier.notify();
    EXPECT_EQ(heard, "aba") << "in the order they subscribed, b only while its handle lived";

    Subscription moved = std::move(a);
    notifier.notify();
    moved = notifier.subscribe([&] { heard += 'c'; });
    notifier.notify();
    EXPECT_EQ(heard, "abaac") << "a moved handle keeps it; one assigned over ends the old one";
    EXPECT_EQ(notifier.subscribers(), 1u) << "ended subscriptions are not kept";
}

TEST(Subscription, AHandleThatOutlivesItsSourceIsInert) {
    auto notifier = std::make_unique<Notifier>();
    auto callbackAlive = std::make_shared<int>();
    Subscription subscription = notifier->subscribe([keep = callbackAlive] {});
    notifier.reset();
    EXPECT_FALSE(subscription.active());
    EXPECT_EQ(callbackAlive.use_count(), 1) << "the callback goes with its source";
    subscription.reset();  // and dropping it later touches nothing
}

// What callbacks do to the list while it is being walked. Each case names which callbacks
// end whose subscription (or destroy the notifier) and what the two rounds hear.
TEST(Subscription, CallbacksMayEndAnySubscriptionOrTheSourceWhileNotified) {
    enum class Action { none, endOwn, endNext, endPrevious, subscribeAnother, destroyNotifier };
    const struct {
        const char* what;
        Action second;  // what the second of three callbacks does
        std::string firstRound, secondRound;
    } cases[] = {
        {"nothing", Action::none, "abc", "abc"},
        {"ends its own", Action::endOwn, "abc", "ac"},
        {"ends one not yet called", Action::endNext, "ab", "ab"},
        {"ends one called already", Action::endPrevious, "abc", "bc"},
        {"subscribes another", Action::subscribeAnother, "abc", "abcd"},
        {"destroys the notifier", Action::destroyNotifier, "ab", ""},
    };
    for (const auto& step : cases) {
        const Action second = step.second;  // a variable of its own: clang cannot capture a structured binding
        auto notifier = std::make_unique<Notifier>();
        std::string heard;
        Subscription a, b, c;
        std::optional<Subscription> d;
        a = notifier->subscribe([&] { heard += 'a'; });
        // What it captured is used after it acted, so it must outlive its own subscription's
        // end: AddressSanitizer tells if it does not.
        b = notifier->subscribe([&, second, tag = std::string("b")] {
            switch (second) {
                case Action::none: break;
                case Action::endOwn: b.reset(); break;
                case Action::endNext: c.reset(); break;
                case Action::endPrevious: a.reset(); break;
                case Action::subscribeAnother:
                    if (!d) d = notifier->subscribe([&] { heard += 'd'; });
                    break;
                case Action::destroyNotifier: notifier.reset(); break;
            }
            heard += tag;
        });
        c = notifier->subscribe([&] { heard += 'c'; });
        notifier->notify();
        EXPECT_EQ(heard, step.firstRound) << step.what;
        heard.clear();
        if (notifier) notifier->notify();
        EXPECT_EQ(heard, step.secondRound) << step.what;
    }
}

}  // namespace
}  // namespace kestrune

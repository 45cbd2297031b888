/*
 * Exercises a fake defaults store from two sides: values planted straight into its map to test
 * typed reads, and writes through the setters to test change callbacks.
 */
#include "FakeServices.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(UserDefaults, WrongTypesReadAsAbsentAndFallBack) {
    fakes::MemoryDefaults defaults;
    defaults.registerDefaults({{"flag", true}});
    defaults.stored["flag"] = std::string("yes");
    // A stored true is not converted to 1; with no registered default either, the integer read
    // gives 0.
    defaults.stored["count"] = true;
    defaults.stored["name"] = std::int64_t{3};

    EXPECT_TRUE(defaults.boolForKey("flag")) << "the registered default wins over a value of the wrong type";
    EXPECT_EQ(defaults.integerForKey("count"), 0);
    EXPECT_EQ(defaults.stringForKey("name"), std::nullopt);
    EXPECT_FALSE(defaults.boolForKey("missing"));
}

TEST(UserDefaults, NotifiesAfterEveryWriteEvenWhenNothingChanges) {
    fakes::MemoryDefaults defaults;
    std::vector<bool> seen;
    // The callback reads the store itself, so a notice sent before the first write would record
    // false.
    Subscription subscription = defaults.observeChanges([&] { seen.push_back(defaults.boolForKey("k")); });

    defaults.setBool("k", true);
    defaults.setBool("k", true);
    // A write to another key also notifies, adding the third true.
    defaults.setInteger("other", 4);
    EXPECT_EQ(seen, (std::vector<bool>{true, true, true})) << "observers see the value already stored";

    subscription.reset();
    defaults.setBool("k", false);
    EXPECT_EQ(seen.size(), 3u);
}

}  // namespace
}  // namespace kestrune

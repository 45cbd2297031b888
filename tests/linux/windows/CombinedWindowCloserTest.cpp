#include "linux/windows/CombinedWindowCloser.h"

#include "FakeWindowCloser.h"

#include <gtest/gtest.h>

#include <optional>

namespace kestrune {
namespace {

using fakes::FakeWindowCloser;

struct Pair {
    FakeWindowCloser* wayland;
    FakeWindowCloser* x11;
    CombinedWindowCloser closer;
    std::vector<WindowCloseReport> answers;

    static Pair make() {
        auto wayland = std::make_unique<FakeWindowCloser>();
        auto x11 = std::make_unique<FakeWindowCloser>();
        FakeWindowCloser* w = wayland.get();
        FakeWindowCloser* x = x11.get();
        return Pair{w, x, CombinedWindowCloser(std::move(wayland), std::move(x11)), {}};
    }
    void ask() {
        closer.closeWindows({{"crx_a"}, {"chrome-a-Default"}}, WindowsToClose::onlyNew, std::chrono::milliseconds(3000),
                            [this](WindowCloseReport report) { answers.push_back(std::move(report)); });
    }
};

WindowCloseReport closed(const char* title) { return {.noWayOnThisDesktop = false, .closed = {title}, .stayed = {}}; }
WindowCloseReport stayed(const char* title) { return {.noWayOnThisDesktop = false, .closed = {}, .stayed = {title}}; }
const WindowCloseReport noneFound{};
const WindowCloseReport noWay{.noWayOnThisDesktop = true, .closed = {}, .stayed = {}};

TEST(CombinedWindowCloserTest, BothAreAskedAndTheOneThatFindsTheWindowsAnswers) {
    auto pair = Pair::make();
    pair.ask();
    ASSERT_EQ(pair.wayland->requests.size(), 1u);
    ASSERT_EQ(pair.x11->requests.size(), 1u);
    EXPECT_EQ(pair.x11->requests[0].identity, (WindowIdentity{{"crx_a"}, {"chrome-a-Default"}}));
    EXPECT_EQ(pair.wayland->requests[0].which, WindowsToClose::onlyNew);
    pair.x11->answer(closed("Apple Music"));  // the browser runs on Xwayland
    ASSERT_EQ(pair.answers.size(), 1u);
    EXPECT_EQ(pair.answers[0].closed, std::vector<std::string>{"Apple Music"});
    pair.wayland->answer(noneFound);  // at the end of its wait: not a second answer
    EXPECT_EQ(pair.answers.size(), 1u);
}

TEST(CombinedWindowCloserTest, WithoutWindowsTheAnswerWaitsForBoth) {
    struct Case {
        const char* what;
        WindowCloseReport first, second;
        bool noWay, noneFound;
        std::vector<std::string> stayed;
    };
    const Case cases[] = {
        {"none in either", noneFound, noneFound, false, true, {}},
        {"no way in one, none in the other", noWay, noneFound, false, true, {}},
        {"no way in either", noWay, noWay, true, false, {}},
        {"a window that stays, after none in the other", noneFound, stayed("Apple Music"), false, false, {"Apple Music"}},
    };
    for (const auto& c : cases) {
        auto pair = Pair::make();
        pair.ask();
        pair.wayland->answer(c.first);
        EXPECT_TRUE(pair.answers.empty()) << c.what;
        pair.x11->answer(c.second);
        ASSERT_EQ(pair.answers.size(), 1u) << c.what;
        EXPECT_EQ(pair.answers[0].noWayOnThisDesktop, c.noWay) << c.what;
        EXPECT_EQ(pair.answers[0].noneFound(), c.noneFound) << c.what;
        EXPECT_EQ(pair.answers[0].stayed, c.stayed) << c.what;
    }
    auto pair = Pair::make();
    pair.wayland->possible = false;
    EXPECT_TRUE(pair.closer.canCloseWindows());
    pair.x11->possible = false;
    EXPECT_FALSE(pair.closer.canCloseWindows());
}

}  // namespace
}  // namespace kestrune

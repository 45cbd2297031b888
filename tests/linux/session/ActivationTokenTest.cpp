#include "linux/session/ActivationToken.h"

#include <QTest>

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(ActivationTokenTest, TravelsInPlatformDataAndIgnoresWhatIsNotText) {
    const ActivationToken token{QStringLiteral("wl-1"), QStringLiteral("x11-1_TIME5")};
    const ActivationToken back = ActivationToken::fromPlatformData(token.platformData());
    EXPECT_EQ(back.wayland, token.wayland);
    EXPECT_EQ(back.x11, token.x11);
    EXPECT_TRUE(ActivationToken{}.platformData().isEmpty()) << "no token, no keys";

    // Anyone may call Activate: a token of the wrong type is no token.
    QVariantMap hostile;
    hostile.insert(QStringLiteral("activation-token"), 42);
    hostile.insert(QStringLiteral("desktop-startup-id"), QStringList{QStringLiteral("a")});
    const ActivationToken none = ActivationToken::fromPlatformData(hostile);
    EXPECT_TRUE(none.wayland.isEmpty());
    EXPECT_TRUE(none.x11.isEmpty());
}

TEST(ActivationTokenTest, OnWaylandTheTokenWaitsForTheNextActivation) {
    qunsetenv("XDG_ACTIVATION_TOKEN");
    const ActivationToken token{QStringLiteral("wl-2"), QStringLiteral("x11-2")};
    token.adopt(QStringLiteral("offscreen"));
    EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"));
    token.adopt(QStringLiteral("wayland"));
    EXPECT_EQ(qEnvironmentVariable("XDG_ACTIVATION_TOKEN"), QStringLiteral("wl-2"));
    qunsetenv("XDG_ACTIVATION_TOKEN");
}

TEST(ActivationTokenTest, APanelsTokenWaitsAShortWhileAndLeavesANewerOneAlone) {
    using namespace std::chrono_literals;
    qunsetenv("XDG_ACTIVATION_TOKEN");
    PendingActivationToken pending(QStringLiteral("wayland"), 50ms);
    pending.provide(QStringLiteral("wl-3"));
    EXPECT_EQ(qEnvironmentVariable("XDG_ACTIVATION_TOKEN"), QStringLiteral("wl-3")) << "ready for the next window";
    EXPECT_TRUE(QTest::qWaitFor([] { return !qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"); }, 2000))
        << "no window came: the token is dropped";

    // A second start's token arrives meanwhile: it is not ours to drop.
    pending.provide(QStringLiteral("wl-4"));
    ActivationToken{QStringLiteral("wl-5"), {}}.adopt(QStringLiteral("wayland"));
    QTest::qWait(150);
    EXPECT_EQ(qEnvironmentVariable("XDG_ACTIVATION_TOKEN"), QStringLiteral("wl-5"));
    qunsetenv("XDG_ACTIVATION_TOKEN");
}

}  // namespace
}  // namespace kestrune

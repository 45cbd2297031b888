#include "linux/windows/LazyWindowFollower.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune {
namespace {

const WindowIdentity webApp{{"crx_blgdilankhbcpipclgpdndahbehalgkh"}, {"chrome-blgdilankhbcpipclgpdndahbehalgkh-Default"}};

// The module is what maps wayland-client into Kestrune: it is loaded only when there is a
// web app to follow, while following, in a session whose windows can be followed.
TEST(LazyWindowFollower, LoadsTheModuleOnlyWhenThereIsAWebAppToFollow) {
    int argc = 1;
    char name[] = "window_session_tests";
    char* argv[] = {name};
    QCoreApplication app(argc, argv);
    const QStringList module{QStringLiteral(KESTRUNE_WINDOW_CLOSER_MODULE_FILE)};
    // An X server that is not there: the watch made finds nothing, which is all this needs.
    const SessionFacts x11{"x11", "", ":9999", "XFCE"};
    std::vector<WindowIdentity> installed;

    LazyWindowFollower follower(x11, module, [&] { return installed; });
    follower.startFollowing(true);
    EXPECT_FALSE(follower.loaded()) << "no web app installed";
    follower.stopFollowing();
    installed = {webApp};
    follower.identitiesChanged();
    EXPECT_FALSE(follower.loaded()) << "redirection off";
    follower.startFollowing(false);
    EXPECT_TRUE(follower.loaded());
    follower.stopFollowing();
    EXPECT_FALSE(follower.watching()) << "the module's follower is stopped with it";

    // A web app installed while following loads it then.
    std::vector<WindowIdentity> later;
    LazyWindowFollower installedLater(x11, module, [&] { return later; });
    installedLater.startFollowing(true);
    later = {webApp};
    installedLater.identitiesChanged();
    EXPECT_TRUE(installedLater.loaded());
    EXPECT_TRUE(installedLater.watching());

    // Where no window can be followed, nothing is loaded whatever is installed.
    for (const SessionFacts& session : {SessionFacts{"wayland", "wayland-0", "", "GNOME"}, SessionFacts{"tty", "", "", ""}}) {
        LazyWindowFollower nowhere(session, module, [&] { return installed; });
        nowhere.startFollowing(true);
        EXPECT_FALSE(nowhere.loaded()) << session.currentDesktop;
    }
}

TEST(LazyWindowFollower, AModuleThatCannotBeLoadedFollowsNothingAndSaysWhy) {
    QTemporaryDir empty;
    const QString missing = empty.filePath(QStringLiteral("kestrune-window-closer.so"));
    LazyWindowFollower follower({"x11", "", ":9999", "XFCE"}, {missing}, [] { return std::vector<WindowIdentity>{webApp}; });
    testing::internal::CaptureStderr();
    follower.startFollowing(true);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(follower.loaded());
    EXPECT_FALSE(follower.watching());
    EXPECT_EQ(said, "kestrune: cannot follow windows: no " + missing.toStdString() + "\n");
}

}  // namespace
}  // namespace kestrune

#include "core/SettingsModel.h"

#include "FakeServices.h"
#include "FakeApplicationCatalogue.h"
#include "FakeLaunchMonitor.h"
#include "PlayerNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune {
namespace {

using fakes::FakeApplicationCatalogue;
using fakes::FakeLoginItemService;

struct Snapshot {
    bool openAtLogin;
    std::size_t available;
    std::size_t unavailable;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

class SettingsModelTest : public testing::Test {
protected:
    FakeApplicationCatalogue applications;
    FakeLoginItemService loginItems;

    // What the model holds at each announcement, i.e. just before each assignment.
    void watch(SettingsModel& model) {
        watching = model.observeWillChange([this, &model] {
            seen.push_back({model.openAtLogin(), model.available().size(), model.unavailable().size()});
        });
    }
    std::vector<Snapshot> seen;
    Subscription watching;
};

TEST_F(SettingsModelTest, StartsFromTheSystemWithNothingInstalled) {
    SettingsModel model(loginItems, applications);
    EXPECT_FALSE(model.openAtLogin());
    EXPECT_EQ(fakes::playerNames(model.available()), std::vector<std::string>{"YouTube Music (web)"});
    EXPECT_EQ(fakes::playerNames(model.unavailable()),
              (std::vector<std::string>{"Spotify", "TIDAL", "Deezer", "Amazon Music", "Qobuz"}));
}

TEST_F(SettingsModelTest, AnnouncesEachAssignmentBeforeItHappensInOrder) {
    SettingsModel model(loginItems, applications);
    watch(model);

    // A change of the catalogue is heard at once: the installed players, then the missing ones.
    applications.install("com.qobuz.desktop");
    EXPECT_EQ(seen, (std::vector<Snapshot>{{false, 1, 5}, {false, 2, 5}}));

    // A refresh reads the login item first, then both lists.
    loginItems.current = LoginItemService::Status::enabled;
    model.refresh();
    EXPECT_EQ(seen, (std::vector<Snapshot>{{false, 1, 5}, {false, 2, 5}, {false, 2, 4}, {true, 2, 4}, {true, 2, 4}}));
    EXPECT_TRUE(model.openAtLogin());
    EXPECT_EQ(fakes::playerNames(model.available()), (std::vector<std::string>{"Qobuz", "YouTube Music (web)"}));
    EXPECT_EQ(model.unavailable().size(), 4u);
}

TEST_F(SettingsModelTest, RefreshWithNothingChangedStillAnnouncesThreeChanges) {
    SettingsModel model(loginItems, applications);
    watch(model);
    model.refresh();
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(SettingsModelTest, OpenAtLoginEndsWithWhatTheSystemReports) {
    struct Case {
        const char* name;
        LoginItemService::Status before;
        bool ask;
        bool failRegister, failUnregister;
        bool expected;
        int settingsOpened;
    };
    for (const Case& c : {Case{"granted", LoginItemService::Status::notRegistered, true, false, false, true, 0},
                          Case{"register refused", LoginItemService::Status::notRegistered, true, true, false, false, 1},
                          Case{"unregister refused", LoginItemService::Status::enabled, false, false, true, true, 1}}) {
        FakeLoginItemService service;
        service.current = c.before;
        service.failRegister = c.failRegister;
        service.failUnregister = c.failUnregister;
        SettingsModel model(service, applications);
        int announcements = 0;
        const Subscription counting = model.observeWillChange([&] { ++announcements; });

        model.setOpenAtLogin(c.ask);

        EXPECT_EQ(model.openAtLogin(), c.expected) << c.name;
        EXPECT_EQ(service.settingsOpened, c.settingsOpened) << c.name;
        EXPECT_EQ(announcements, 1) << c.name;
    }
}

TEST_F(SettingsModelTest, AppleMusicFoundFollowsTheMonitorAndIsAnnouncedBeforeEachChange) {
    fakes::FakeLaunchMonitor launches;
    const WatchedEntry sidra{"sidra", "Sidra", Packaging::package, LaunchCoverage::everywhere};
    const WatchedEntry cider{"sh.cider.Cider", "Cider", Packaging::flatpak, LaunchCoverage::unitsOnly};
    launches.setWatchedEntries({sidra});
    SettingsModel model(loginItems, applications, launches);
    EXPECT_EQ(model.appleMusic(), std::vector<WatchedEntry>{sidra});

    std::vector<std::vector<WatchedEntry>> before;
    const Subscription watchingEntries = model.observeWillChange([&] { before.push_back(model.appleMusic()); });
    launches.setWatchedEntries({sidra, cider});
    EXPECT_EQ(before, std::vector<std::vector<WatchedEntry>>{{sidra}});
    EXPECT_EQ(model.appleMusic(), (std::vector<WatchedEntry>{cider, sidra})) << "in appleMusicFound()'s order";

    launches.setWatchedEntries({});
    EXPECT_TRUE(model.appleMusic().empty());

    {
        SettingsModel gone(loginItems, applications, launches);
    }
    launches.setWatchedEntries({cider});  // would reach a destroyed model
    EXPECT_EQ(model.appleMusic(), std::vector<WatchedEntry>{cider});
    EXPECT_TRUE(SettingsModel(loginItems, applications).appleMusic().empty()) << "nothing to list without the monitor";
}

TEST_F(SettingsModelTest, AModelGoneHearsNoMoreOfTheCatalogue) {
    const std::size_t before = applications.observerCount();
    {
        SettingsModel model(loginItems, applications);
        watch(model);
        EXPECT_EQ(applications.observerCount(), before + 1);
    }
    // Asked of the catalogue, which outlives the model: a subscription left behind would
    // call into freed memory at the next change.
    ASSERT_EQ(applications.observerCount(), before);
    applications.install("com.qobuz.desktop");
    EXPECT_TRUE(seen.empty());
    watching.reset();  // outlived the model it watched
}

TEST_F(SettingsModelTest, ADroppedSubscriptionHearsNothing) {
    SettingsModel model(loginItems, applications);
    int calls = 0;
    model.observeWillChange([&] { ++calls; }).reset();
    model.refresh();
    model.setOpenAtLogin(true);
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace kestrune

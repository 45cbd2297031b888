#include "linux/systemd/UnitName.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kestrune {
namespace {

using Type = ApplicationUnit::Type;

struct UnitCase {
    std::string name;
    std::optional<ApplicationUnit> expected;
};

TEST(UnitNameTest, ParsesDesktopNamingAndRejectsEverythingElse) {
    const UnitCase cases[] = {
        {"app-gnome-com.apple.Music-4242.scope", ApplicationUnit{Type::scope, "gnome", "com.apple.Music"}},
        {"app-com.apple.Music-4242.scope", ApplicationUnit{Type::scope, "", "com.apple.Music"}},
        {"app-flatpak-com.spotify.Client-81234.scope", ApplicationUnit{Type::scope, "flatpak", "com.spotify.Client"}},
        {"app-gnome-tidal\\x2dhifi-17.scope", ApplicationUnit{Type::scope, "gnome", "tidal-hifi"}},
        {"app-KDE-org.kde.dolphin@a1b2c3.service", ApplicationUnit{Type::service, "KDE", "org.kde.dolphin"}},
        {"app-org.kde.dolphin@a1b2c3.service", ApplicationUnit{Type::service, "", "org.kde.dolphin"}},
        {"app-com.apple.Music.service", ApplicationUnit{Type::service, "", "com.apple.Music"}},
        {"app-gnome-com.apple.Music.service", ApplicationUnit{Type::service, "gnome", "com.apple.Music"}},
        // D-Bus activation by dbus-broker.
        {"dbus-:1.2-com.apple.Music@0.service", ApplicationUnit{Type::service, "dbus", "com.apple.Music"}},
        {"dbus-:1.17-org.example.a\\x2db@12.service", ApplicationUnit{Type::service, "dbus", "org.example.a-b"}},
        {"dbus-:1.2-com.apple.Music.service", std::nullopt},
        {"dbus-:1.2-com.apple.Music@x.service", std::nullopt},
        {"dbus-:x.2-com.apple.Music@0.service", std::nullopt},
        {"dbus-1.2-com.apple.Music@0.service", std::nullopt},
        {"dbus-:1.2-a-b@0.service", std::nullopt},
        {"dbus-:1.2-com.apple.Music@0.scope", std::nullopt},
        {"dbus-broker.service", std::nullopt},
        // Snaps: the ID is the snap's desktop ID; names may hold '-', the UUID's shape ends them.
        {"snap.spotify.spotify-5b3f1f52-7a2e-4f0c-9d3b-0a1b2c3d4e5f.scope", ApplicationUnit{Type::scope, "snap", "spotify_spotify"}},
        {"snap.tidal-hifi.tidal-hifi-5b3f1f52-7a2e-4f0c-9d3b-0a1b2c3d4e5f.scope",
         ApplicationUnit{Type::scope, "snap", "tidal-hifi_tidal-hifi"}},
        {"snap.spotify.hook.configure-5b3f1f52-7a2e-4f0c-9d3b-0a1b2c3d4e5f.scope", std::nullopt},
        {"snap.spotify.spotify-5b3f1f52.scope", std::nullopt},
        {"snap.spotify-5b3f1f52-7a2e-4f0c-9d3b-0a1b2c3d4e5f.scope", std::nullopt},
        // A snap's service, with or without a UUID.
        {"snap.sidra.sidra-5b3f1f52-7a2e-4f0c-9d3b-0a1b2c3d4e5f.service", ApplicationUnit{Type::service, "snap", "sidra_sidra"}},
        {"snap.sidra.sidra.service", ApplicationUnit{Type::service, "snap", "sidra_sidra"}},
        {"snap.sidra.service", std::nullopt},
        {"snap.sidra.hook.configure.service", std::nullopt},
        // \xNN is undone in the ID only.
        {"app-gnome\\x2dx-foo-1.scope", ApplicationUnit{Type::scope, "gnome\\x2dx", "foo"}},
        // Not application units, or broken names.
        {"com.apple.Music-4242.scope", std::nullopt},
        {"application-com.apple.Music-1.scope", std::nullopt},
        {"app-gnome-com.apple.Music-4242.slice", std::nullopt},
        {"app-4242.scope", std::nullopt},
        {"app--1.scope", std::nullopt},
        {"app-gnome--1.scope", std::nullopt},
        {"app-gnome-foo-.scope", std::nullopt},
        {"app-a-b-c-d.scope", std::nullopt},  // an unescaped '-' in the ID
        {"app-a-b-c.service", std::nullopt},
        {"app-foo@.service", std::nullopt},
        {"app-.service", std::nullopt},
        {"app-gnome-foo\\x2-1.scope", std::nullopt},
        {"app-gnome-foo\\xZZ-1.scope", std::nullopt},
        {"app-gnome-foo\\-1.scope", std::nullopt},
        {"app-gnome-foo\\y41-1.scope", std::nullopt},
        {"app-gnome-foo\\x00bar-1.scope", std::nullopt},
        {"app-gnome-foo\\x-1.scope", std::nullopt},
        {"", std::nullopt},
        {".scope", std::nullopt},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(parseApplicationUnit(name), expected) << name;
    }
}

TEST(UnitNameTest, EscapedIDsRoundTripAndNeverHoldADash) {
    for (const std::string id : {"com.apple.Music", "tidal-hifi", "com.deezer.deezer-desktop", "a b/c", ".hidden", "ü"}) {
        const auto escaped = escapeUnitComponent(id);
        EXPECT_EQ(escaped.find('-'), std::string::npos) << escaped;
        const auto parsed = parseApplicationUnit(launchScopeName(id, 4242));
        ASSERT_TRUE(parsed) << id;
        EXPECT_EQ(parsed->applicationID, id);
        EXPECT_EQ(parsed->launcher, "kestrune");
    }
    EXPECT_EQ(launchScopeName("tidal-hifi", 17), "app-kestrune-tidal\\x2dhifi-17.scope");
    EXPECT_EQ(escapeUnitComponent(".a.b"), "\\x2ea.b");
}

TEST(UnitNameTest, UnitNameFromObjectPath) {
    EXPECT_EQ(unitNameFromObjectPath("/org/freedesktop/systemd1/unit/app_2dgnome_2dcom_2eapple_2eMusic_2d4242_2escope"),
              "app-gnome-com.apple.Music-4242.scope");
    EXPECT_EQ(unitNameFromObjectPath("/org/freedesktop/systemd1/unit/app_2dgnome_2dtidal_5cx2dhifi_2d1_2escope"),
              "app-gnome-tidal\\x2dhifi-1.scope");
    EXPECT_EQ(unitNameFromObjectPath("/org/freedesktop/systemd1/unit/"), std::nullopt);
    EXPECT_EQ(unitNameFromObjectPath("/org/freedesktop/systemd1/unit/app_2"), std::nullopt);
    EXPECT_EQ(unitNameFromObjectPath("/org/freedesktop/systemd1/unit/app_zz"), std::nullopt);
    EXPECT_EQ(unitNameFromObjectPath("/org/freedesktop/systemd1/job/42"), std::nullopt);
}

}  // namespace
}  // namespace kestrune

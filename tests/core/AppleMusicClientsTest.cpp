#include "core/AppleMusicClients.h"
#include "core/ApplicationIds.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

// Each client as its packagings install it, and look-alikes that are not Apple Music.
TEST(AppleMusicClientsTest, EveryPackagingsIDIsItsClientAndNothingElseIs) {
    struct Case {
        const char* desktopID;
        const char* client;  // null: not Apple Music
    };
    const Case cases[] = {
        {"com.apple.Music", "Apple Music"},
        {"cider", "Cider"},                        // deb, AUR
        {"Cider", "Cider"},                        // rpm
        {"cider-linux-x86", "Cider"},              // early 2.x
        {"sh.cider.Cider", "Cider"},               // flatpak
        {"sidra", "Sidra"},                        // deb, rpm
        {"sidra_sidra", "Sidra"},                  // snap
        {"io.github.MarcelineVPQ.Sonata", "Sonata"},
        {"apple-music-electron", "Apple Music Electron"},
        {"apple-music-for-linux_apple-music-for-linux", "apple-music-for-linux"},
        {"appimagekit_0123456789abcdef0123456789abcdef-Cider", "Cider"},
        {"appimagekit_0123456789abcdef0123456789abcdef-sidra", "Sidra"},
        // Look-alikes: a name alone, another application, a browser, a malformed integration.
        {"cider-gtk", nullptr},
        {"sidra_other", nullptr},
        {"appimagekit_0123456789abcdef0123456789abcdef-Firefox", nullptr},
        {"appimagekit_0123456789ABCDEF0123456789ABCDEF-Cider", nullptr},
        {"appimagekit_0123-Cider", nullptr},
        {"appimagekit_0123456789abcdef0123456789abcdef-", nullptr},
        {"chromium", nullptr},
        {"org.gnome.Terminal", nullptr},
        {"wine-Programs-iTunes-iTunes", nullptr},
        {"", nullptr},
    };
    for (const auto& [id, client] : cases) {
        const auto* found = appleMusicClientOf(id);
        if (client == nullptr) {
            EXPECT_EQ(found, nullptr) << id;
            EXPECT_FALSE(matchesApplication("com.apple.Music", id)) << id;
        } else {
            ASSERT_NE(found, nullptr) << id;
            EXPECT_EQ(found->name, client) << id;
            EXPECT_EQ(catalogueIDFor(id), "com.apple.Music") << id;
        }
    }
}

TEST(AppleMusicClientsTest, AFlatpakRenamedFromAClientsIDIsThatClient) {
    EXPECT_EQ(appleMusicClientOf(EntryIdentity{"org.example.NewCider", {"cider"}})->name, "Cider");
    EXPECT_EQ(appleMusicClientOf(EntryIdentity{"org.example.Player", {"org.example.OldPlayer"}}), nullptr);
}

}  // namespace
}  // namespace kestrune

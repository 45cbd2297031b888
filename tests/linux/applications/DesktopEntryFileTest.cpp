// GIO before Qt: Qt's `signals` keyword breaks GIO's headers.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "linux/applications/DesktopEntryFile.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace kestrune {
namespace {

// The reader must agree with GIO's GDesktopAppInfo, which used to read the entries and still
// starts them: each entry here is read both ways and every answer compared.
struct GioReading {
    bool readable = false;
    bool hidden = false;
    bool dbusActivatable = false;
    std::optional<std::string> exec;
    bool usable = false;
    std::optional<Icon> icon;
};

GioReading readWithGio(const std::string& path) {
    GioReading reading;
    std::unique_ptr<GDesktopAppInfo, decltype(&g_object_unref)> info(g_desktop_app_info_new_from_filename(path.c_str()),
                                                                      g_object_unref);
    if (!info) return reading;
    reading.readable = true;
    reading.hidden = g_desktop_app_info_get_is_hidden(info.get());
    reading.dbusActivatable = g_desktop_app_info_get_boolean(info.get(), G_KEY_FILE_DESKTOP_KEY_DBUS_ACTIVATABLE);
    if (char* exec = g_desktop_app_info_get_string(info.get(), "Exec")) {
        reading.exec = exec;
        g_free(exec);
    }
    // The program GIO runs, its command line's first word, found in PATH.
    char* found = nullptr;
    gchar** argv = nullptr;
    if (reading.exec && g_shell_parse_argv(reading.exec->c_str(), nullptr, &argv, nullptr)) {
        found = g_find_program_in_path(argv[0]);
        g_strfreev(argv);
    }
    reading.usable = !reading.hidden && (reading.dbusActivatable || found != nullptr);
    g_free(found);
    GIcon* icon = g_app_info_get_icon(G_APP_INFO(info.get()));
    if (icon != nullptr && G_IS_FILE_ICON(icon)) {
        char* file = g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon)));
        reading.icon = Icon{Icon::Source::file, file};
        g_free(file);
    } else if (icon != nullptr && G_IS_THEMED_ICON(icon)) {
        reading.icon = Icon{Icon::Source::theme, g_themed_icon_get_names(G_THEMED_ICON(icon))[0]};
    }
    return reading;
}

std::string describe(const std::optional<Icon>& icon) {
    if (!icon) return "none";
    return (icon->source == Icon::Source::file ? "file " : "theme ") + icon->name;
}

fs::path userApplications() { return fs::path(std::getenv("XDG_DATA_HOME")) / "applications"; }

TEST(DesktopEntryFileTest, ReadsEveryEntryAsGioDoes) {
    const std::vector<std::string> bodies{
        "[Desktop Entry]\nType=Application\nName=A\nExec=true\n",
        "[Desktop Entry]\nType=Application\nName=A\nExec=\"true\" --flag 'two words' %U\n",
        "[Desktop Entry]\nType=Application\nName=A\nExec=  true\n",
        "[Desktop Entry]\nType=Application\nName=A\nExec=\"/usr/bin/true\"\n",  // quoted, as packagers write a path with spaces
        "[Desktop Entry]\nType=Application\nName=A\nExec=/nonexistent/player\n",
        "[Desktop Entry]\nType=Application\nName=A\nExec=true \"unterminated\n",
        "[Desktop Entry]\nType=Application\nName=A\nExec=\n",
        "[Desktop Entry]\nType=Application\nName=A\n",
        "[Desktop Entry]\nType=Application\nName=A\nDBusActivatable=true\n",
        "[Desktop Entry]\nType=Application\nName=A\nDBusActivatable=yes\nExec=true\n",
        "[Desktop Entry]\nType=Application\nName=A\nExec=true\nTryExec=true\n",
        "[Desktop Entry]\nType=Application\nName=A\nExec=true\nTryExec=/nonexistent/player\n",
        "[Desktop Entry]\nType=Application\nName=A\nExec=true\nTryExec=\n",
        "[Desktop Entry]\nType=Application\nName=A\nExec=true\nHidden=true\n",
        "[Desktop Entry]\nType=Application\nName=A\nExec=true\nHidden=maybe\n",
        "[Desktop Entry]\nType=Link\nName=A\nURL=https://example.org\n",
        "[Desktop Entry]\nName=A\nExec=true\n",
        "[Other Group]\nKey=value\n[Desktop Entry]\nType=Application\nName=A\nExec=true\n",
        "this is not a desktop entry\n",
        "",
        "[Desktop Entry]\nType=Application\nName=A\nExec=true\nIcon=spotify-client\n",
        "[Desktop Entry]\nType=Application\nName=A\nExec=true\nIcon=tidal.png\n",
        "[Desktop Entry]\nType=Application\nName=A\nExec=true\nIcon=music.svgz\n",
        "[Desktop Entry]\nType=Application\nName=A\nExec=true\nIcon=/opt/tidal//icons/../tidal.png\n",
        "[Desktop Entry]\nType=Application\nName=A\nExec=true\nIcon=\n",
        "[Desktop Entry]\nType=Application\nName=A\nExec=true\nIcon=generic\nIcon[C]=localised\n",
    };
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        const fs::path path = userApplications() / ("entry" + std::to_string(i) + ".desktop");
        std::ofstream(path) << bodies[i];
        const GioReading gio = readWithGio(path.string());
        const auto ours = DesktopEntryFile::read(path.string());
        SCOPED_TRACE(bodies[i]);
        ASSERT_EQ(ours.has_value(), gio.readable);
        fs::remove(path);
        if (!ours) continue;
        EXPECT_EQ(ours->hidden, gio.hidden);
        EXPECT_EQ(ours->dbusActivatable, gio.dbusActivatable);
        EXPECT_EQ(ours->exec, gio.exec);
        EXPECT_EQ(ours->usable(), gio.usable);
        EXPECT_EQ(describe(ours->icon), describe(gio.icon));
    }
}

TEST(DesktopEntryFileTest, GivesTheDesktopIDGioGives) {
    const fs::path user = userApplications();
    const fs::path system = fs::path(std::getenv("KESTRUNE_TEST_SYSTEM_DATA")) / "applications";
    const fs::path outside = fs::path(std::getenv("XDG_DATA_HOME")).parent_path() / "elsewhere";
    fs::create_directories(user / "vendor" / "deeper");
    fs::create_directories(outside);
    const std::vector<fs::path> files{user / "com.spotify.Client.desktop", user / "vendor" / "deeper" / "player.desktop",
                                      system / "tidal.desktop", outside / "qobuz.desktop"};
    for (const auto& file : files) std::ofstream(file) << "[Desktop Entry]\nType=Application\nName=A\nExec=true\n";
    // GIO indexes the folders at its first question and learns of changes from its monitors:
    // an earlier test of this process may have made it index them already.
    const auto gioKnows = [&] {
        std::unique_ptr<GDesktopAppInfo, decltype(&g_object_unref)> info(
            g_desktop_app_info_new_from_filename(files[1].c_str()), g_object_unref);
        return info && g_app_info_get_id(G_APP_INFO(info.get())) != nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor(gioKnows, 5000)) << "GIO did not index " << files[1];
    std::vector<std::string> paths;
    for (const auto& file : files) paths.push_back(file.string());
    paths.push_back(user.string() + "//vendor/deeper/player.desktop");
    paths.push_back((user / "vendor" / ".." / "com.spotify.Client.desktop").string());
    for (const auto& path : paths) {
        std::unique_ptr<GDesktopAppInfo, decltype(&g_object_unref)> info(g_desktop_app_info_new_from_filename(path.c_str()),
                                                                          g_object_unref);
        ASSERT_TRUE(info) << path;
        const char* id = g_app_info_get_id(G_APP_INFO(info.get()));
        std::string expected = id != nullptr ? id : fs::path(path).filename().string();
        expected.resize(expected.size() - std::string(".desktop").size());
        EXPECT_EQ(desktopIDOfFile(path), expected) << path;
    }
    fs::remove_all(user / "vendor");
    fs::remove_all(outside);
    for (const auto& file : files) fs::remove(file);
}

}  // namespace
}  // namespace kestrune

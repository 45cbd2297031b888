// GIO first: its headers use names that Qt defines as macros.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "BuildConfig.h"
#include "core/LoginItem.h"
#include "linux/session/AutostartLoginItem.h"
#include "linux/common/GLibPtr.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kestrune {

KESTRUNE_GLIB_OBJECT(GDesktopAppInfo);

namespace {

using Status = LoginItemService::Status;

QString readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

void writeFile(const QString& path, const QByteArray& contents) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
}

class AutostartLoginItemTest : public testing::Test {
protected:
    QTemporaryDir home;
    QString configHome = home.path() + "/config";
    QStringList opened;  // the folders the settings opener was given
    AutostartLoginItem item{"/opt/kestrune/bin/kestrune", configHome,
                            [this](const QString& dir) { opened.append(dir); }};
};

TEST_F(AutostartLoginItemTest, RegisterWritesAnEnabledDesktopEntryAtomically) {
    ASSERT_EQ(item.status(), Status::notRegistered);
    ASSERT_TRUE(item.registerItem());

    EXPECT_EQ(item.entryPath(), configHome + "/autostart/" KESTRUNE_APP_ID ".desktop");
    EXPECT_EQ(item.status(), Status::enabled);
    EXPECT_EQ(readAll(item.entryPath()),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Kestrune\n"
              "Exec=\"/opt/kestrune/bin/kestrune\"\n"
              "TryExec=/opt/kestrune/bin/kestrune\n"
              "X-GNOME-Autostart-enabled=true\n");
    // Nothing half-written is left beside it, and the folder we made is the user's own.
    EXPECT_EQ(QDir(item.autostartDir()).entryList(QDir::Files | QDir::Hidden), QStringList{KESTRUNE_APP_ID ".desktop"});
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(item.autostartDir()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    if (!validator.isEmpty()) {
        QProcess validate;
        validate.start(validator, {item.entryPath()});
        ASSERT_TRUE(validate.waitForFinished());
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
    }
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(AutostartLoginItemTest, TheDesktopStartsTheBinaryWhateverCharactersItsPathHolds) {
    // Every character the entry format treats specially, in a folder and a file name. A
    // literal % is written %% as the format asks, but GLib refuses such an entry before
    // expanding it, so it is left out here.
    const QString dir = home.path() + "/odd \"quoted\" `tick` $HOME back\\slash 'single' (x) <y> |&*?#~";
    const QString binary = dir + "/kestrune;start";
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString marker = home.path() + "/started";
    writeFile(binary, "#!/bin/sh\nprintf '%s' \"$0\" > \"$KESTRUNE_TEST_MARKER\"\n");
    ASSERT_TRUE(QFile::setPermissions(binary, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    AutostartLoginItem odd(binary, configHome, [](const QString&) {});
    ASSERT_TRUE(odd.registerItem());

    // Launched the way a session starts autostart entries: through GLib's desktop-entry parser.
    qputenv("KESTRUNE_TEST_MARKER", marker.toLocal8Bit());
    const GLibPtr<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(QFile::encodeName(odd.entryPath()).constData()));
    ASSERT_NE(info, nullptr);
    GError* error = nullptr;
    const gboolean launched = g_app_info_launch(G_APP_INFO(info.get()), nullptr, nullptr, &error);
    const GLibPtr<GError> failure(error);
    ASSERT_TRUE(launched) << (failure ? failure->message : "");

    for (int i = 0; i < 100 && readAll(marker).isEmpty(); ++i) QThread::msleep(50);
    EXPECT_EQ(readAll(marker), binary);
}

TEST_F(AutostartLoginItemTest, UnregisterRemovesTheEntryAndIsDoneWhenThereIsNone) {
    ASSERT_TRUE(item.registerItem());
    EXPECT_TRUE(item.unregisterItem());
    EXPECT_FALSE(QFileInfo::exists(item.entryPath()));
    EXPECT_EQ(item.status(), Status::notRegistered);
    EXPECT_TRUE(item.unregisterItem());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(AutostartLoginItemTest, StatusFollowsWhatTheDesktopWroteIntoTheEntry) {
    struct Case {
        const char* name;
        QByteArray contents;
        Status expected;
    };
    const Case cases[] = {
        {"hidden", "[Desktop Entry]\nType=Application\nExec=kestrune\nHidden=true\n", Status::notRegistered},
        {"gnome switch off", "[Desktop Entry]\nType=Application\nExec=kestrune\nX-GNOME-Autostart-enabled=false\n",
         Status::notRegistered},
        {"both on", "[Desktop Entry]\nType=Application\nExec=kestrune\nHidden=false\nX-GNOME-Autostart-enabled=true\n",
         Status::enabled},
        {"no switches", "[Desktop Entry]\nType=Application\nExec=kestrune\n", Status::enabled},
        {"other group only", "[Desktop Action x]\nHidden=true\n", Status::notRegistered},
        {"switch in another group", "[Desktop Entry]\nExec=kestrune\n[Desktop Action x]\nHidden=true\n",
         Status::enabled},
        {"not an entry", "\x01\x02 garbage", Status::notRegistered},
        {"empty", "", Status::notRegistered},
    };
    for (const Case& c : cases) {
        writeFile(item.entryPath(), c.contents);
        EXPECT_EQ(item.status(), c.expected) << c.name;
    }
}

TEST_F(AutostartLoginItemTest, RegisteringAgainTurnsAnEntryTheDesktopSwitchedOffBackOn) {
    writeFile(item.entryPath(), "[Desktop Entry]\nType=Application\nExec=old\nHidden=true\n");
    LoginItem login(item);
    login.set(true);
    EXPECT_TRUE(login.isEnabled());
    EXPECT_FALSE(readAll(item.entryPath()).contains("Hidden"));
}

TEST_F(AutostartLoginItemTest, AFolderThatCannotBeWrittenOpensTheAutostartSettings) {
    // A file where the autostart folder belongs: even root cannot create the entry.
    writeFile(configHome + "/autostart", "not a folder");
    LoginItem login(item);

    login.set(true);

    EXPECT_FALSE(login.isEnabled());
    EXPECT_EQ(opened, QStringList{configHome + "/autostart"});
    EXPECT_EQ(readAll(configHome + "/autostart"), "not a folder");
}

TEST_F(AutostartLoginItemTest, AnEntryThatCannotBeRemovedOpensTheAutostartSettings) {
    // A folder with something in it where the entry belongs cannot be removed as a file.
    writeFile(item.entryPath() + "/inside", "x");
    LoginItem login(item);

    login.set(false);

    EXPECT_EQ(opened, QStringList{item.autostartDir()});
    EXPECT_TRUE(QFileInfo::exists(item.entryPath() + "/inside"));
}

TEST(AutostartSettingsCommand, PicksTheDesktopsOwnToolWhereInstalled) {
    const QStringList installed{"systemsettings5", "gnome-tweaks", "xfce4-session-settings"};
    auto find = [&](const QString& program) { return installed.contains(program) ? "/usr/bin/" + program : QString(); };
    struct Case {
        QStringList desktops;
        std::optional<QStringList> expected;
    };
    const Case cases[] = {
        {{"KDE"}, QStringList{"/usr/bin/systemsettings5", "kcm_autostart"}},
        {{"ubuntu", "GNOME"}, QStringList{"/usr/bin/gnome-tweaks"}},
        {{"xfce"}, QStringList{"/usr/bin/xfce4-session-settings"}},
        {{"MATE"}, std::nullopt},  // known desktop, its tool is not installed
        {{"sway"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AutostartLoginItem::autostartSettingsCommand(c.desktops, find), c.expected) << c.desktops.join(':').toStdString();
}

}  // namespace
}  // namespace kestrune

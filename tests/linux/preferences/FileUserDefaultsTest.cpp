#include "core/Keys.h"
#include "core/Preferences.h"
#include "FakeApplicationCatalogue.h"
#include "linux/preferences/FileUserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace kestrune {
namespace {

class FileUserDefaultsTest : public testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("kestrune/kestrune.conf"));

    void writeFile(const QByteArray& contents) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
    }
    QByteArray readFile() {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // What a write left, blank lines aside: GLib 2.74 (Debian 12) writes one before each group,
    // GLib 2.84 (Debian 13) keeps the file's own, and neither changes what the file says.
    std::string writtenFile() { return lessBlankLines(readFile()); }
    static std::string lessBlankLines(QByteArray text) {
        while (text.contains("\n\n")) text.replace("\n\n", "\n");
        return text.toStdString();
    }
    QStringList filesBeside() const {
        return QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    static ino_t inode(const QString& file) {
        struct stat info {};
        return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? info.st_ino : 0;
    }
    static long lines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }
};

TEST_F(FileUserDefaultsTest, ValuesRoundTripThroughTheFileWithRegisteredDefaultsKeptInMemory) {
    {
        FileUserDefaults defaults(path);
        fakes::FakeApplicationCatalogue applications;
        Preferences(defaults, applications).registerDefaults();
        EXPECT_TRUE(defaults.boolForKey(Keys::active));
        EXPECT_FALSE(QFile::exists(path)) << "registering writes nothing";

        defaults.setBool(Keys::active, false);
        defaults.setInteger(Keys::settingsPane, -1);
        defaults.setString(Keys::playerID, " a \"quoted\" \\ text\nwith a line break and ; # [x] ");
        EXPECT_FALSE(defaults.lastWriteFailed());
    }
    FileUserDefaults reopened(path);
    EXPECT_FALSE(reopened.boolForKey(Keys::active));
    EXPECT_EQ(reopened.integerForKey(Keys::settingsPane), -1);
    EXPECT_EQ(reopened.stringForKey(Keys::playerID), " a \"quoted\" \\ text\nwith a line break and ; # [x] ");
    EXPECT_FALSE(reopened.boolForKey(Keys::showMenuBarIcon)) << "registered defaults were never stored";
}

TEST_F(FileUserDefaultsTest, AFileFromTheEarlierFormatIsConvertedOnceAndLosesNothing) {
    writeFile("# mine\nactive=false\n[section]\nnot a setting\nfuture=\"keep me\"\n  playerID=\"x\"\nplayerID=\"y\\\"z\"\n"
              "settingsPane=2\n");
    testing::internal::CaptureStderr();
    FileUserDefaults defaults(path);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(defaults.boolForKey(Keys::active));
    EXPECT_EQ(defaults.stringForKey(Keys::playerID), "y\"z") << "the later of two lines wins, as it did";
    EXPECT_EQ(defaults.integerForKey(Keys::settingsPane), 2);
    EXPECT_EQ(lines(said), 1) << said;
    EXPECT_NE(said.find("1 unreadable lines"), std::string::npos) << said;

    const QByteArray converted =
        "[General]\n# mine\nactive=false\n#[section]\n#not a setting\nfuture=keep me\n#playerID=\"x\"\nplayerID=y\"z\n"
        "settingsPane=2\n";
    EXPECT_EQ(readFile(), converted);
    const ino_t once = inode(path);
    FileUserDefaults again(path);
    EXPECT_EQ(inode(path), once) << "a converted file is read as it is";
    EXPECT_EQ(again.stringForKey(Keys::playerID), "y\"z");
}

TEST_F(FileUserDefaultsTest, WriteReplacesTheFileAtomicallyAndKeepsEveryOtherLine) {
    const QByteArray others = "# mine\n[General]\nactive=false\n# about the player\nplayerID=old\nname[de]=Wert\nfuture=keep me\n\n"
                              "[Other]\nx=1\n";
    writeFile(others);
    FileUserDefaults defaults(path);
    const ino_t before = inode(path);

    defaults.setString(Keys::playerID, "com.tidal.desktop");
    EXPECT_NE(inode(path), before) << "written to a new file and renamed over the old one";
    defaults.setBool(Keys::onboarded, true);
    EXPECT_EQ(writtenFile(), lessBlankLines("# mine\n\n[General]\nactive=false\n# about the player\nplayerID=com.tidal.desktop\n"
                                            "name[de]=Wert\nfuture=keep me\n\nloginItemAsked=true\n\n[Other]\nx=1\n"));
    EXPECT_EQ(filesBeside(), QStringList{"kestrune.conf"}) << "no temporary file left behind";
}

// A key file costs only the lines it cannot read: they are said in one line and become
// comments when the file is next written; every group stays where it was.
TEST_F(FileUserDefaultsTest, AKeyFileKeepsWhatItCanReadAndItsGroups) {
    struct Case {
        const char* name;
        QByteArray file;
        std::size_t unreadable;
        QByteArray written;  // after loginItemAsked is set
    };
    for (const auto& c : {
             Case{"a stray line", "[General]\nactive=false\nnot a line\nplayerID=com.tidal.desktop\n[Other]\nx=1\n", 1,
                  "[General]\nactive=false\n#not a line\nplayerID=com.tidal.desktop\nloginItemAsked=true\n\n[Other]\nx=1\n"},
             Case{"another group first", "# mine\n[Other]\nx=1\n[General]\nactive=false\nplayerID=com.tidal.desktop\n", 0,
                  "# mine\n\n[Other]\nx=1\n\n[General]\nactive=false\nplayerID=com.tidal.desktop\nloginItemAsked=true\n"},
             Case{"a stray line in another group first", "[Other]\n=1\n[General]\nactive=false\nplayerID=com.tidal.desktop\n", 1,
                  "[Other]\n#=1\n\n[General]\nactive=false\nplayerID=com.tidal.desktop\nloginItemAsked=true\n"},
             Case{"a broken group line", "[General\nactive=false\nplayerID=com.tidal.desktop\n", 1,
                  "#[General\n\n[General]\nactive=false\nplayerID=com.tidal.desktop\nloginItemAsked=true\n"},
         }) {
        writeFile(c.file);
        testing::internal::CaptureStderr();
        FileUserDefaults defaults(path);
        const std::string said = testing::internal::GetCapturedStderr();
        defaults.registerDefaults({{"active", true}});
        EXPECT_FALSE(defaults.boolForKey(Keys::active)) << c.name;
        EXPECT_EQ(defaults.stringForKey(Keys::playerID), "com.tidal.desktop") << c.name;
        EXPECT_EQ(lines(said), c.unreadable ? 1 : 0) << c.name << ": " << said;
        if (c.unreadable) {
            EXPECT_NE(said.find(std::to_string(c.unreadable) + " unreadable lines"), std::string::npos) << said;
        }
        EXPECT_EQ(readFile(), c.file) << c.name << ": reading writes nothing";

        defaults.setBool(Keys::onboarded, true);
        EXPECT_FALSE(defaults.lastWriteFailed()) << c.name;
        EXPECT_EQ(writtenFile(), lessBlankLines(c.written)) << c.name;
    }
}

TEST_F(FileUserDefaultsTest, AValueOfTheWrongShapeReadsAsAbsent) {
    writeFile("[General]\nactive=maybe\nshowMenuBarIcon=1\nsettingsPane=99999999999999999999\nloginItemAsked=0x10\n"
              "playerID=\xff\n");
    FileUserDefaults defaults(path);
    defaults.registerDefaults({{"active", true}, {"showMenuBarIcon", false}, {"settingsPane", std::int64_t{4}}});
    EXPECT_TRUE(defaults.boolForKey(Keys::active)) << "a word that is not a Boolean falls back to the default";
    EXPECT_TRUE(defaults.boolForKey(Keys::showMenuBarIcon)) << "1 is a key-file Boolean";
    EXPECT_EQ(defaults.integerForKey(Keys::settingsPane), 4) << "out of range";
    EXPECT_EQ(defaults.integerForKey(Keys::onboarded), 0);
    EXPECT_EQ(defaults.stringForKey(Keys::playerID), std::nullopt) << "not UTF-8";
    EXPECT_EQ(defaults.stringForKey(Keys::active), "maybe") << "any text is a text";
}

TEST_F(FileUserDefaultsTest, NotifiesOnceAfterEachOwnWriteAndWhenAnotherProcessChangesTheFile) {
    FileUserDefaults defaults(path);
    int notified = 0;
    const Subscription subscription = defaults.observeChanges([&] { ++notified; });

    defaults.setBool(Keys::active, false);
    EXPECT_EQ(notified, 1);
    QTest::qWait(200);
    EXPECT_EQ(notified, 1) << "our own write is not announced a second time by the watcher";

    // Another process replacing the file atomically, the way we write it.
    FileUserDefaults other(path);
    other.setString(Keys::playerID, "com.qobuz.desktop");
    EXPECT_TRUE(QTest::qWaitFor([&] { return notified == 2; }, 3000));
    EXPECT_EQ(defaults.stringForKey(Keys::playerID), "com.qobuz.desktop");

    // An editor writing in place.
    writeFile("[General]\nactive=true\nplayerID=com.qobuz.desktop\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return notified >= 3; }, 3000));
    EXPECT_TRUE(defaults.boolForKey(Keys::active));

    // Deleted: everything reads as absent again.
    const int seen = notified;
    QFile::remove(path);
    EXPECT_TRUE(QTest::qWaitFor([&] { return notified > seen; }, 3000));
    EXPECT_EQ(defaults.stringForKey(Keys::playerID), std::nullopt);
}

// Whatever stands at the path, start-up goes on at once on the registered defaults, says why
// in one line, and no write replaces what it could not read.
TEST_F(FileUserDefaultsTest, AnUnusualFileIsReportedInOneLineAndNeverReplaced) {
    const QString folder = QFileInfo(path).absolutePath();
    QDir().mkpath(folder);
    const QByteArray big = "[General]\nactive=false\n" + QByteArray(2 << 20, '#') + "\n";
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* saying;
    };
    for (const auto& c : {
             Case{"FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }, "not a regular file"},
             Case{"symlink to /dev/zero", [&] { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path)); }, "not a regular file"},
             Case{"directory", [&] { ASSERT_TRUE(QDir().mkdir(path)); }, "not a regular file"},
             Case{"2 MiB file", [&] { writeFile(big); }, "larger than 1024 KiB"},
             Case{"binary", [&] { writeFile(QByteArray("[General]\nactive=false\n\0\n", 25)); }, "not a text file"},
             Case{"unreadable", [&] {
                      writeFile("[General]\nactive=false\n");
                      QFile::setPermissions(path, {});
                  }, "Permission denied"},
         }) {
        if (std::string_view(c.name) == "unreadable" && ::geteuid() == 0) continue;  // root reads it anyway
        QFile::remove(path);
        QDir(path).removeRecursively();
        c.make();
        struct stat before {};
        ::lstat(QFile::encodeName(path).constData(), &before);

        testing::internal::CaptureStderr();
        FileUserDefaults defaults(path);
        defaults.registerDefaults({{"active", true}});
        EXPECT_TRUE(defaults.boolForKey(Keys::active)) << c.name;
        defaults.setBool(Keys::active, false);
        defaults.setString(Keys::playerID, "com.tidal.desktop");
        const std::string said = testing::internal::GetCapturedStderr();

        EXPECT_FALSE(defaults.boolForKey(Keys::active)) << c.name << ": the change holds for this run";
        EXPECT_TRUE(defaults.lastWriteFailed()) << c.name;
        EXPECT_NE(said.find(c.saying), std::string::npos) << c.name << ": " << said;
        EXPECT_EQ(lines(said), 2) << c.name << ": one line for the read, one for the writes\n" << said;
        struct stat after {};
        ::lstat(QFile::encodeName(path).constData(), &after);
        EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
        EXPECT_EQ(after.st_size, before.st_size) << c.name;
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << c.name;
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
}

TEST_F(FileUserDefaultsTest, ManyMalformedLinesAreSummarisedInOneLine) {
    std::string text = "active=false\n";
    for (int i = 0; i < 150000; ++i) text += "?\n";
    writeFile(QByteArray::fromStdString(text));
    testing::internal::CaptureStderr();
    FileUserDefaults defaults(path);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(defaults.boolForKey(Keys::active));
    EXPECT_EQ(lines(said), 1) << said.substr(0, 500);
    EXPECT_NE(said.find("150000 unreadable lines"), std::string::npos) << said.substr(0, 500);
}

TEST_F(FileUserDefaultsTest, AFileThatCannotBeWrittenKeepsTheValueForThisRun) {
    const QString blocked = dir.filePath(QStringLiteral("file-not-dir/kestrune.conf"));
    ASSERT_TRUE(QFile(dir.filePath(QStringLiteral("file-not-dir"))).open(QIODevice::WriteOnly));
    testing::internal::CaptureStderr();
    FileUserDefaults defaults(blocked);
    defaults.setBool(Keys::active, false);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(defaults.boolForKey(Keys::active));
    EXPECT_TRUE(defaults.lastWriteFailed());
}

// Runs only on the small tmpfs that on_small_tmpfs.sh mounts (see CMakeLists.txt).
TEST_F(FileUserDefaultsTest, AFullDiskLeavesTheFileAsItWasAndKeepsTheValueForThisRun) {
    const char* tmpfs = std::getenv("KESTRUNE_SMALL_TMPFS");
    if (!tmpfs) GTEST_SKIP() << "needs KESTRUNE_SMALL_TMPFS";
    const QString onTmpfs = QString::fromLocal8Bit(tmpfs) + QStringLiteral("/kestrune/kestrune.conf");
    const QString filler = QString::fromLocal8Bit(tmpfs) + QStringLiteral("/filler");
    auto contents = [&] {
        QFile file(onTmpfs);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    };

    FileUserDefaults defaults(onTmpfs);
    int notified = 0;
    const Subscription subscription = defaults.observeChanges([&] { ++notified; });
    defaults.setInteger(Keys::settingsPane, 1);
    const QByteArray saved = contents();
    ASSERT_EQ(saved, "[General]\nsettingsPane=1\n");

    {  // Fill the disk to the last byte.
        std::ofstream fill(filler.toStdString(), std::ios::binary);
        const std::string block(4096, 'x');
        while (fill.write(block.data(), static_cast<std::streamsize>(block.size()))) {
        }
        fill.clear();
        for (int i = 0; i < 4096 && fill.put('x') && fill.flush(); ++i) {
        }
    }
    testing::internal::CaptureStderr();
    defaults.setString(Keys::playerID, std::string(3000, 'p'));
    defaults.setBool(Keys::active, false);
    QTest::qWait(300);  // the watcher sees the temporary file come and go
    const std::string said = testing::internal::GetCapturedStderr();

    EXPECT_EQ(contents(), saved) << "byte for byte";
    EXPECT_EQ(QDir(QFileInfo(onTmpfs).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList{"kestrune.conf"});
    EXPECT_EQ(defaults.stringForKey(Keys::playerID), std::string(3000, 'p'));
    EXPECT_FALSE(defaults.boolForKey(Keys::active));
    EXPECT_EQ(defaults.integerForKey(Keys::settingsPane), 1);
    EXPECT_TRUE(defaults.lastWriteFailed());
    EXPECT_EQ(lines(said), 1) << said;
    EXPECT_NE(said.find("cannot save preferences"), std::string::npos) << said;
    EXPECT_EQ(notified, 3) << "each write is announced, the watcher adds nothing";

    // Room again: the next write saves everything held meanwhile.
    QFile::remove(filler);
    defaults.setBool(Keys::onboarded, true);
    EXPECT_FALSE(defaults.lastWriteFailed());
    FileUserDefaults reopened(onTmpfs);
    EXPECT_EQ(reopened.stringForKey(Keys::playerID), std::string(3000, 'p'));
    EXPECT_FALSE(reopened.boolForKey(Keys::active));
    EXPECT_TRUE(reopened.boolForKey(Keys::onboarded));
}

}  // namespace
}  // namespace kestrune

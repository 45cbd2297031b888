#include "core/Keys.h"
#include "core/Preferences.h"
#include "FakeApplicationCatalogue.h"
#include "linux/FileUserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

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
    static ino_t inode(const QString& file) {
        struct stat info {};
        return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? info.st_ino : 0;
    }
};

TEST_F(FileUserDefaultsTest, ValuesRoundTripThroughTheFileWithRegisteredDefaultsKeptInMemory) {
    {
        FileUserDefaults defaults(path);
        fakes::FakeApplicationCatalogue applications;
        Preferences(defaults, applications).registerDefaults();
        EXPECT_TRUE(defaults.boolForKey(Keys::active));
        EXPECT_FALSE(QFile::exists(path)) << "registering writes nothing";

        defaults.setBool(Keys::active, false);
        defaults.setInteger(Keys::settingsPane, 1);
        defaults.setString(Keys::playerID, "a \"quoted\" \\ text\nwith a line break");
    }
    FileUserDefaults reopened(path);
    EXPECT_FALSE(reopened.boolForKey(Keys::active));
    EXPECT_EQ(reopened.integerForKey(Keys::settingsPane), 1);
    EXPECT_EQ(reopened.stringForKey(Keys::playerID), "a \"quoted\" \\ text\nwith a line break");
    EXPECT_FALSE(reopened.boolForKey(Keys::showMenuBarIcon)) << "registered defaults were never stored";
}

TEST_F(FileUserDefaultsTest, WriteReplacesTheFileAtomicallyAndKeepsEveryOtherLine) {
    writeFile("# mine\n[section]\nactive=false\nnot a setting\nfuture=\"keep me\"\nplayerID=\"x\"\nplayerID=\"y\"\n");
    FileUserDefaults defaults(path);
    const ino_t before = inode(path);

    defaults.setString(Keys::playerID, "com.tidal.desktop");
    EXPECT_NE(inode(path), before) << "written to a new file and renamed over the old one";
    EXPECT_EQ(readFile(), "# mine\n[section]\nactive=false\nnot a setting\nfuture=\"keep me\"\nplayerID=\"com.tidal.desktop\"\n");
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList{"kestrune.conf"})
        << "no temporary file left behind";
}

TEST_F(FileUserDefaultsTest, MalformedContentAndWrongTypesReadAsAbsent) {
    static const char raw[] =
        "active=maybe\nshowMenuBarIcon=1\nsettingsPane=99999999999999999999\nplayerID=true\n"
        "loginItemAsked=\"true\n\xff\xfe\x00garbage=\n=\"no key\"\n";
    writeFile(QByteArray(raw, sizeof(raw) - 1));
    FileUserDefaults defaults(path);
    defaults.registerDefaults({{"active", true}, {"showMenuBarIcon", true}});
    EXPECT_TRUE(defaults.boolForKey(Keys::active)) << "a text where a Boolean belongs falls back to the default";
    EXPECT_TRUE(defaults.boolForKey(Keys::showMenuBarIcon)) << "an integer is not a Boolean";
    EXPECT_EQ(defaults.integerForKey(Keys::settingsPane), 0);
    EXPECT_EQ(defaults.stringForKey(Keys::playerID), std::nullopt);
    EXPECT_FALSE(defaults.boolForKey(Keys::onboarded));

    defaults.setBool(Keys::onboarded, true);
    EXPECT_TRUE(readFile().startsWith("active=maybe\n")) << "unreadable lines survive a write";
    EXPECT_TRUE(FileUserDefaults(path).boolForKey(Keys::onboarded));
}

TEST_F(FileUserDefaultsTest, ValueEncodingTable) {
    struct Case {
        const char* text;
        std::optional<DefaultsValue> value;
    };
    for (const auto& c : {Case{"true", true}, Case{" false ", false}, Case{"-12", std::int64_t{-12}},
                          Case{"\"\"", std::string()}, Case{"\"a\\\"b\"", std::string("a\"b")},
                          Case{"com.spotify.client", std::string("com.spotify.client")}, Case{"\"open", std::nullopt},
                          Case{"\"a\"b\"", std::nullopt}, Case{"\"bad\\x\"", std::nullopt}, Case{"\"end\\\"", std::nullopt},
                          Case{"", std::nullopt}, Case{"12345678901234567890", std::nullopt}}) {
        EXPECT_EQ(decodeDefaultsValue(c.text), c.value) << c.text;
        if (c.value) {
            EXPECT_EQ(decodeDefaultsValue(encodeDefaultsValue(*c.value)), c.value) << c.text;
        }
    }
}

TEST_F(FileUserDefaultsTest, NotifiesOnceAfterEachOwnWriteAndWhenAnotherProcessChangesTheFile) {
    FileUserDefaults defaults(path);
    int notified = 0;
    defaults.addObserver([&] { ++notified; });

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
    writeFile("active=true\nplayerID=\"com.qobuz.desktop\"\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return notified >= 3; }, 3000));
    EXPECT_TRUE(defaults.boolForKey(Keys::active));

    // Deleted: everything reads as absent again.
    const int seen = notified;
    QFile::remove(path);
    EXPECT_TRUE(QTest::qWaitFor([&] { return notified > seen; }, 3000));
    EXPECT_EQ(defaults.stringForKey(Keys::playerID), std::nullopt);
}

TEST_F(FileUserDefaultsTest, AFileThatCannotBeWrittenKeepsTheValueForThisRun) {
    const QString blocked = dir.filePath(QStringLiteral("file-not-dir/kestrune.conf"));
    QFile(dir.filePath(QStringLiteral("file-not-dir"))).open(QIODevice::WriteOnly);
    FileUserDefaults defaults(blocked);
    defaults.setBool(Keys::active, false);
    EXPECT_FALSE(defaults.boolForKey(Keys::active));
}

}  // namespace
}  // namespace kestrune

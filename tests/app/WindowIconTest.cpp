#include "WindowIcon.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(WindowIconTest, TheIconComesWithTheFirstWindowAndFallsBackToTheFile) {
    QApplication::setWindowIcon(QIcon());
    const WindowIcon icon(QStringLiteral("kestrune-test-no-such-icon"),
                          QStringLiteral(KESTRUNE_SOURCE_DIR "/data/icons/app.svg"));
    EXPECT_TRUE(QApplication::windowIcon().isNull()) << "nothing is loaded before a window shows";

    QWidget window;
    window.show();
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    EXPECT_FALSE(window.windowIcon().pixmap(32).isNull()) << "the theme has no such icon: the file stands in";
    QApplication::setWindowIcon(QIcon());
}

}  // namespace
}  // namespace kestrune

/*
 * Drives the welcome window through its controller, with fakes in place of the installed
 * applications, the stored settings, the translations, the login item and the tray. A test
 * prepares the fakes, calls open(), acts on the view's widgets and then reads the outcome back
 * from the same fakes. Closing runs a callback that destroys the controller, and the window itself
 * goes only when the event loop turns, so settle() has to come before a check that it is gone. Two
 * tests build their own controller to reach lifetimes that open() cannot show.
 */
#include "welcome/WelcomeView.h"
#include "welcome/WelcomeWindowController.h"

#include "FakeApplicationCatalogue.h"
#include "FakeServices.h"
#include "Settle.h"
#include "common/Switch.h"
#include "core/Keys.h"
#include "core/Preferences.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace kestrune {
namespace {

using fakes::FakeApplicationCatalogue;
using fakes::FakeBundle;
using fakes::FakeLoginItemService;
using fakes::MemoryDefaults;

class WelcomeWindowTest : public testing::Test {
protected:
    // Registering the defaults leaves the player unset: tests that pick nothing still read no
    // value under Keys::playerID.
    WelcomeWindowTest() { Preferences(defaults, applications).registerDefaults(); }

    // Opens the window the way the application does: the close callback marks the
    // welcome as seen and lets go of the controller.
    void open() {
        // The callback resets the very controller that is calling it, so after a close
        // `controller` is null and must not be used again until the next open().
        controller = std::make_unique<WelcomeWindowController>(applications, defaults, bundle, loginItems, tray, [this] {
            ++closes;
            defaults.setBool(Keys::onboarded, true);
            controller.reset();
        });
        window = controller->window();
        view = controller->view();
        controller->show();
        settle();
    }

    QStringList pickerTitles() const {
        QStringList titles;
        for (int i = 0; i < view->playerPicker()->count(); ++i) titles.append(view->playerPicker()->itemText(i));
        return titles;
    }
    // Qt emits activated() only when a user chooses an entry, not for setCurrentIndex(), so the
    // helper emits it by hand to pass for a real choice.
    void pick(int index) {
        view->playerPicker()->setCurrentIndex(index);
        Q_EMIT view->playerPicker()->activated(index);
    }

    FakeApplicationCatalogue applications;
    MemoryDefaults defaults;
    FakeBundle bundle;
    FakeLoginItemService loginItems;
    fakes::FakeTrayPresence tray;
    // Declared after the fakes, which it is built on, so that it is destroyed before them.
    std::unique_ptr<WelcomeWindowController> controller;
    // Clears itself when the window is deleted, which lets tests ask whether the window was really
    // released.
    QPointer<QWidget> window;
    // A plain pointer that is not cleared on close: use it only while the window lives. open()
    // sets it anew.
    WelcomeView* view = nullptr;
    int closes = 0;
};

TEST_F(WelcomeWindowTest, ShowsCentred420WideWithTheSwitchOff) {
    applications.install("com.spotify.client");
    open();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->width(), 420);
    // Centred to within the window frame, whose size the first showing cannot know yet.
    const QPointF offset = QRectF(window->frameGeometry()).center() -
                           QRectF(QGuiApplication::primaryScreen()->availableGeometry()).center();
    // Adds the horizontal and vertical distances: 1.5 across and 2 down give 3.5 and pass, 3 and 2
    // give 5 and fail.
    EXPECT_LE(offset.manhattanLength(), 4.0);
    EXPECT_FALSE(view->openAtLoginSwitch()->isChecked());
    EXPECT_FALSE(view->state().openAtLogin());
    EXPECT_TRUE(view->getStartedButton()->isDefault());
    EXPECT_EQ(pickerTitles(), (QStringList{"Spotify", "YouTube Music (web)"}));
    EXPECT_EQ(view->playerPicker()->iconSize(), QSize(16, 16));

    // The explanation wraps inside the width instead of widening the window.
    bool explained = false;
    for (auto* label : view->findChildren<QLabel*>()) {
        if (!label->text().contains(QStringLiteral("♪"))) continue;
        explained = true;
        EXPECT_TRUE(label->wordWrap());
        // 24 pixels stay free on each side, which leaves the label at most 372.
        EXPECT_LE(label->width(), 420 - 2 * 24);
    }
    // Without this the loop would pass even if no label held the explanation.
    EXPECT_TRUE(explained);
}

// What a new user reads first, word for word.
TEST_F(WelcomeWindowTest, SaysWhatKestruneDoesAndNamesEveryRow) {
    applications.install("com.spotify.client");
    open();
    QStringList shown;
    // findChildren() also returns hidden labels, which a user would not read.
    for (const QLabel* label : view->findChildren<QLabel*>())
        if (label->isVisible()) shown << label->text();
    const struct {
        const char* what;
        QString text;
    } labels[] = {
        {"heading", "Welcome to Kestrune"},
        {"sentence", "When Apple Music opens on its own, Kestrune closes it and opens your music player instead. "
                     "It runs from the ♪ icon in the tray."},
        {"first row", "Player"},
        {"second row", "Open at Login"},
    };
    for (const auto& [what, text] : labels)
        EXPECT_TRUE(shown.contains(text)) << what << " \"" << text.toStdString() << "\" is not shown; shown: "
                                          << shown.join(" | ").toStdString();
    EXPECT_EQ(window->windowTitle().toStdString(), "Welcome to Kestrune");
    EXPECT_EQ(view->getStartedButton()->text().toStdString(), "Get Started");
}

TEST_F(WelcomeWindowTest, LongTextsWrapAndTheWindowGrowsInHeightOnly) {
    open();
    // A copy of the size, since this first window is gone before the second one is measured.
    const QSize english = window->size();
    controller.reset();
    settle();

    const std::string explanation =
        "When Apple Music opens on its own, Kestrune closes it and opens your music player instead. "
        "It runs from the ♪ icon in the tray.";
    // The keys are the English texts themselves. The sentence comes back three times over, enough
    // to need more lines at the same width.
    bundle.translations = {{explanation, explanation + " " + explanation + " " + explanation},
                           {"Welcome to Kestrune", "Willkommen bei Kestrune, dem kleinen Helfer für Ihre Lieblingsmusik"}};
    open();
    EXPECT_EQ(window->width(), 420);
    EXPECT_GT(window->height(), english.height());
}

TEST_F(WelcomeWindowTest, PickerShowsTheFallbackAndStoresOnlyWhatTheUserPicks) {
    applications.install("com.tidal.desktop");
    applications.install("com.deezer.deezer-desktop");
    defaults.setString(Keys::playerID, "com.qobuz.desktop");  // not installed
    open();
    EXPECT_EQ(view->playerPicker()->currentText(), "TIDAL");
    // Showing the fallback must not overwrite the stored choice, even though that player is
    // missing.
    EXPECT_EQ(defaults.stringForKey(Keys::playerID), "com.qobuz.desktop");

    pick(1);
    EXPECT_EQ(defaults.stringForKey(Keys::playerID), "com.deezer.deezer-desktop");
    EXPECT_EQ(view->playerPicker()->currentText(), "Deezer");
}

TEST_F(WelcomeWindowTest, WithOnlyTheWebPlayerNothingIsChosenUntilPicked) {
    open();
    EXPECT_EQ(pickerTitles(), QStringList{"YouTube Music (web)"});
    // The web player is never preselected, not even as the sole entry; -1 is Qt's index for no
    // selection.
    EXPECT_EQ(view->playerPicker()->currentIndex(), -1);
    EXPECT_EQ(view->playerPicker()->placeholderText(), "Choose a player") << "never a blank box";
    EXPECT_EQ(defaults.stringForKey(Keys::playerID), std::nullopt);
    pick(0);
    EXPECT_EQ(defaults.stringForKey(Keys::playerID), "web.youtube-music");
}

TEST_F(WelcomeWindowTest, ReturnActsAsGetStartedAndRegistersTheLoginItemWhenAsked) {
    open();
    QTest::mouseClick(view->openAtLoginSwitch(), Qt::LeftButton);
    EXPECT_TRUE(view->state().openAtLogin());
    EXPECT_EQ(loginItems.registerCalls, 0);  // nothing happens before "Get Started"

    window->activateWindow();
    // The key goes to the picker, not to the button, to show that Return reaches the default
    // button from another control.
    QTest::keyClick(view->playerPicker(), Qt::Key_Return);
    settle();

    EXPECT_EQ(loginItems.registerCalls, 1);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(defaults.boolForKey(Keys::onboarded));
    EXPECT_EQ(controller, nullptr);
    EXPECT_TRUE(window.isNull());  // released for good
}

TEST_F(WelcomeWindowTest, GetStartedWithTheSwitchOffLeavesTheLoginItemAlone) {
    // The login item is already on while the switch starts off: an untouched switch must not count
    // as a wish to unregister it.
    loginItems.current = LoginItemService::Status::enabled;
    open();
    QTest::mouseClick(view->getStartedButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(loginItems.registerCalls + loginItems.unregisterCalls, 0);
    EXPECT_EQ(loginItems.current, LoginItemService::Status::enabled);
    EXPECT_EQ(closes, 1);
}

TEST_F(WelcomeWindowTest, TheCloseButtonKeepsTheChoiceMarksTheWelcomeSeenAndLeavesTheLoginItem) {
    applications.install("com.tidal.desktop");
    applications.install("com.qobuz.desktop");
    open();
    pick(1);
    QTest::mouseClick(view->openAtLoginSwitch(), Qt::LeftButton);

    EXPECT_TRUE(window->close());
    settle();

    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(defaults.boolForKey(Keys::onboarded));
    EXPECT_EQ(defaults.stringForKey(Keys::playerID), "com.qobuz.desktop");
    EXPECT_EQ(loginItems.registerCalls + loginItems.unregisterCalls, 0);
    EXPECT_TRUE(window.isNull());
}

TEST_F(WelcomeWindowTest, OnCloseRunsAtMostOnce) {
    int calls = 0;
    // This callback keeps the controller alive, unlike the one in open(), so that later calls to
    // close() and show() reach the same object.
    WelcomeWindowController kept(applications, defaults, bundle, loginItems, tray, [&] { ++calls; });
    kept.show();
    settle();
    kept.close();
    kept.close();
    kept.show();
    kept.window()->close();
    settle();
    EXPECT_EQ(calls, 1);
}

TEST_F(WelcomeWindowTest, GetStartedAfterTheControllerIsGoneOnlyRegistersTheLoginItem) {
    int calls = 0;
    auto gone = std::make_unique<WelcomeWindowController>(applications, defaults, bundle, loginItems, tray, [&] { ++calls; });
    QPointer<WelcomeView> orphan = gone->view();
    orphan->state().setOpenAtLogin(true);
    gone.reset();
    ASSERT_FALSE(orphan.isNull());  // its window goes with the next turn of the event loop

    // The click lands between the controller's end and the window's deletion, so the button must
    // work without reaching for the controller.
    orphan->getStartedButton()->click();
    EXPECT_EQ(loginItems.registerCalls, 1);
    EXPECT_EQ(calls, 0);
    settle();
    EXPECT_TRUE(orphan.isNull());
}

TEST_F(WelcomeWindowTest, APlayerInstalledOrRemovedWhileOpenJoinsOrLeavesThePicker) {
    open();
    EXPECT_EQ(view->playerPicker()->currentIndex(), -1);
    applications.install("com.tidal.desktop");  // the catalogue announces it
    // No settle() in between: the picker has to be up to date by the time install() returns.
    EXPECT_EQ(pickerTitles(), (QStringList{"TIDAL", "YouTube Music (web)"}));
    EXPECT_EQ(view->playerPicker()->currentText(), "TIDAL") << "the fallback player, shown";

    applications.install("com.spotify.client");
    EXPECT_EQ(pickerTitles(), (QStringList{"Spotify", "TIDAL", "YouTube Music (web)"}));
    // With nothing stored, the shown player follows the list's order, not the order of installing:
    // the later arrival sorts first and takes over.
    EXPECT_EQ(view->playerPicker()->currentText(), "Spotify") << "the fallback is the first application player";
    EXPECT_FALSE(defaults.stringForKey(Keys::playerID)) << "shown, not stored";

    applications.uninstall("com.spotify.client");
    EXPECT_EQ(pickerTitles(), (QStringList{"TIDAL", "YouTube Music (web)"}));
    EXPECT_EQ(view->playerPicker()->currentText(), "TIDAL");
}

TEST_F(WelcomeWindowTest, ThePlayerChosenElsewhereShowsAtOnce) {
    applications.install("com.tidal.desktop");
    applications.install("com.deezer.deezer-desktop");
    open();
    // A separate Preferences object over the same store, as another part of the application would
    // use. Index 2 has to be the player expected below; without this choice the picker would show
    // the other one as its fallback.
    Preferences(defaults, applications).select(Players::all()[2]);
    EXPECT_EQ(view->playerPicker()->currentText(), "Deezer");
}

TEST_F(WelcomeWindowTest, WithoutATrayItPointsAtTheApplicationsMenuAndFollowsTheTray) {
    // Set before opening, so that the first text is already the one for a missing tray; the later
    // change tests the update of an open window.
    tray.set(false);
    open();
    EXPECT_TRUE(view->explanation()->text().contains("open Kestrune from the applications menu"));
    EXPECT_FALSE(view->explanation()->text().contains("icon"));
    tray.set(true);
    EXPECT_TRUE(view->explanation()->text().contains("♪ icon"));

    // Ends in the callback that resets `controller`, so what follows looks only at the tray.
    controller->close();
    settle();
    EXPECT_EQ(tray.observerCount(), 0u) << "a closed window stops following the tray";
}

}  // namespace
}  // namespace kestrune

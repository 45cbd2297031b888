/*
 * Checks the texts users read, in English, German and French. Most tests build a fake platform
 * with a QtBundle for one locale, launch an AppDelegate on it, then read the menu, tooltip or
 * dialogs that result. Fake state set before the launch is what the delegate starts from; state
 * changed afterwards has to reach the widgets through the delegate's own updates. The last test
 * needs no delegate: it runs lupdate on copies of the translation files and compares them with
 * what the bundle has compiled in.
 */
#include "AboutDialog.h"
#include "AppDelegate.h"
#include "FakePlatform.h"
#include "QtAlerts.h"
#include "QtTranslations.h"
#include "settings/SettingsWindow.h"
#include "settings/SettingsWindowController.h"
#include "core/AboutPanel.h"
#include "core/AppConstants.h"
#include "core/Keys.h"
#include "linux/common/QtBundle.h"

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QMessageBox>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace kestrune {
namespace {

// Counts matches that don't overlap, since each search resumes two characters on, past the last
// match. In "%@: %@" the matches are at 0 and 4; the search from 6 finds nothing, so the result is
// 2.
std::size_t placeholders(std::string_view text) {
    std::size_t count = 0;
    for (auto at = text.find("%@"); at != std::string_view::npos; at = text.find("%@", at + 2)) ++count;
    return count;
}

// The text of every button on `window`, as the user reads it (without the mnemonic).
std::set<QString> buttonTexts(const QWidget& window) {
    // A set drops both order and repeats, so expected values need not follow the layout.
    // findChildren() descends through all levels and doesn't ask whether a button is visible.
    // Buttons without text are left out, and every '&' is removed, a doubled one included.
    std::set<QString> texts;
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (!button->text().isEmpty()) texts.insert(QString(button->text()).remove(QLatin1Char('&')));
    return texts;
}

TEST(TranslationsTest, LocaleChoosesTheLanguageAndEnglishIsTheFallback) {
    // The English text is itself the lookup key, which is why a text or a language without a
    // translation can still come back readable.
    constexpr EnglishText redirect = Kestrune::tr("Redirect Apple Music");
    EXPECT_EQ(localized(QtBundle(QLocale(QStringLiteral("de_DE"))), redirect), "Apple Music umleiten");
    // A Canadian locale gets the same French text: the language decides here, not the region.
    EXPECT_EQ(localized(QtBundle(QLocale(QStringLiteral("fr_CA"))), redirect), "Rediriger Apple Music");
    EXPECT_EQ(localized(QtBundle(QLocale(QStringLiteral("en_GB"))), redirect), "Redirect Apple Music");
    EXPECT_EQ(localized(QtBundle(QLocale(QStringLiteral("ja_JP"))), redirect), "Redirect Apple Music");
    EXPECT_EQ(localized(QtBundle(QLocale(QStringLiteral("de_DE"))), Kestrune::tr("No such text")), "No such text");
    EXPECT_EQ(appVersion(QtBundle()), "1.0.0") << "the project version is compiled in";
}

// Reads the menu, its player submenu, the tooltip, the main menu and the About data of one French
// session, so translated texts and fixed names are compared side by side.
TEST(TranslationsTest, MenusTranslateButNamesPrefixAndHostStay) {
    fakes::FakePlatform fake;
    QtBundle french(QLocale(QStringLiteral("fr_FR")));
    // Installed before the launch, so that the status line and tooltip have a player to name.
    // YouTube Music is listed in the submenu without being installed here.
    fake.applications.install("com.spotify.client");
    fake.defaults.setBool(Keys::onboarded, true);
    AppDelegate delegate(fake.platform(french), {});
    delegate.applicationDidFinishLaunching();

    QMenu& menu = delegate.statusItem()->menu();
    // The menu is never popped up, so the signal is emitted by hand to run whatever is connected
    // to it before the titles are read.
    Q_EMIT menu.aboutToShow();
    QStringList titles;
    for (const QAction* action : menu.actions())
        if (!action->isSeparator()) titles << action->text();
    EXPECT_EQ(titles, (QStringList{"Activé : ouvre Spotify", "Rediriger Apple Music", "Lecteur", "Réglages…",
                                   "Rechercher des mises à jour…", "À propos de Kestrune", "Quitter Kestrune"}));
    QStringList players;
    // This index counts separators, unlike `titles`: "Lecteur" is third among the titles but sits
    // at 3 here, because one separator comes before it. Moving a separator or an entry above it
    // breaks this line, and an action without a submenu would give a null menu().
    for (const QAction* action : menu.actions()[3]->menu()->actions()) players << action->text();
    EXPECT_EQ(players, (QStringList{"Spotify", "YouTube Music (web)"}));
    EXPECT_EQ(delegate.statusItem()->toolTip(), "Kestrune: Activé : ouvre Spotify");
    EXPECT_EQ(delegate.mainMenu()->menus()[1]->title(), "Édition");

    const auto about = aboutPanel(french);
    EXPECT_EQ(about.applicationName, "Kestrune");
    EXPECT_EQ(about.credits[1].text, KESTRUNE_WEBSITE_HOST);
    EXPECT_TRUE(about.credits[0].text.starts_with("Ferme Apple Music"));
}

// The notice is a second line of the tooltip, so a missing '\n' stands for "no notice". It takes
// both an installed web app and windows that cannot be closed; the test removes one condition at a
// time.
TEST(TranslationsTest, TheTooltipSaysWhenAnInstalledWebAppCannotBeClosedHere) {
    const WatchedEntry webApp{"chrome-blgdilankhbcpipclgpdndahbehalgkh-Default", "Apple Music", Packaging::webApp,
                              LaunchCoverage::unitsOnly};
    const struct {
        const char* locale;
        QString expected;
    } cases[] = {
        {"en_US", "Kestrune: No player selected\nThe Apple Music web app cannot be closed on this desktop."},
        {"de_DE", "Kestrune: Kein Player ausgewählt\nDie Apple-Music-Web-App kann in dieser Arbeitsumgebung nicht geschlossen werden."},
        {"fr_FR", "Kestrune: Aucun lecteur sélectionné\nL’application web Apple Music ne peut pas être fermée sur ce bureau."},
    };
    for (const auto& [locale, expected] : cases) {
        fakes::FakePlatform fake;
        QtBundle bundle{QLocale(QString::fromLatin1(locale))};
        fake.defaults.setBool(Keys::onboarded, true);
        fake.windows.possible = false;  // GNOME on Wayland
        AppDelegate delegate(fake.platform(bundle), {});
        delegate.applicationDidFinishLaunching();
        EXPECT_FALSE(delegate.statusItem()->toolTip().contains('\n')) << locale << ": no web app is installed";
        // Changed after the launch on purpose: the tooltip must follow at once, with no further
        // call to the delegate and no event processing in between.
        fake.launches.setWatchedEntries({webApp});
        EXPECT_EQ(delegate.statusItem()->toolTip(), expected) << locale;
    }
    // Where windows can be closed, nothing is said.
    fakes::FakePlatform fake;
    fake.defaults.setBool(Keys::onboarded, true);
    // This time the entry is there before the launch and `possible` keeps its default, so the web
    // app alone must not bring up the notice.
    fake.launches.setWatchedEntries({webApp});
    AppDelegate delegate(fake.platform(), {});
    delegate.applicationDidFinishLaunching();
    EXPECT_FALSE(delegate.statusItem()->toolTip().contains('\n'));
}

// Each case starts with limited coverage and widens it while the delegate runs, which tests both
// the text shown at launch and its removal later.
TEST(TranslationsTest, TheTooltipSaysWhenNotEveryLaunchCanBeSeen) {
    const struct {
        const char* locale;
        LaunchCoverage coverage;
        QString expected;
    } cases[] = {
        {"en_US", LaunchCoverage::nowhere, "Kestrune: No player selected\nApple Music launches cannot be watched here."},
        {"de_DE", LaunchCoverage::nowhere,
         "Kestrune: Kein Player ausgewählt\nStarts von Apple Music können hier nicht erkannt werden."},
        {"fr_FR", LaunchCoverage::nowhere,
         "Kestrune: Aucun lecteur sélectionné\nLes lancements d’Apple Music ne peuvent pas être surveillés ici."},
        {"en_US", LaunchCoverage::unitsOnly,
         "Kestrune: No player selected\nApple Music is caught only when the desktop starts it as an application."},
        {"de_DE", LaunchCoverage::unitsOnly,
         "Kestrune: Kein Player ausgewählt\nApple Music wird nur erkannt, wenn die Arbeitsumgebung es als Anwendung startet."},
        {"fr_FR", LaunchCoverage::unitsOnly,
         "Kestrune: Aucun lecteur sélectionné\nApple Music n’est repéré que lorsque le bureau le lance comme application."},
    };
    for (const auto& [locale, initial, expected] : cases) {
        fakes::FakePlatform fake;
        QtBundle bundle{QLocale(QString::fromLatin1(locale))};
        fake.defaults.setBool(Keys::onboarded, true);
        fake.launches.setCoverage(initial);
        AppDelegate delegate(fake.platform(bundle), {});
        delegate.applicationDidFinishLaunching();
        EXPECT_EQ(delegate.statusItem()->toolTip(), expected) << locale;
        fake.launches.setCoverage(LaunchCoverage::everywhere);
        EXPECT_FALSE(delegate.statusItem()->toolTip().contains('\n')) << locale << ": the notice goes as coverage widens";
    }
}

// Qt's standard buttons take their text from Qt's own catalogue, loaded beside ours: no
// button of the About panel, an alert or the settings window is left in English.
TEST(TranslationsTest, EveryButtonReadsInTheUsersLanguage) {
    const struct {
        const char* locale;
        std::set<QString> about, noPlayer, update, failed, settings;
    } cases[] = {
        {"de_DE", {"Schließen"}, {"Einstellungen öffnen", "Spotify holen", "Abbrechen"}, {"Herunterladen", "Später"}, {"OK"},
         {"Allgemein", "Player", "Spotify holen …"}},
        {"fr_FR", {"Fermer"}, {"Ouvrir les réglages", "Obtenir Spotify", "Annuler"}, {"Télécharger", "Plus tard"}, {"OK"},
         {"Général", "Lecteur", "Obtenir Spotify…"}},
    };
    for (const auto& c : cases) {
        const QLocale locale(QString::fromLatin1(c.locale));
        // Declared before the delegate and the windows, so it is destroyed after them and Qt's
        // texts stay loaded for as long as buttons exist. Each pass loads its own language.
        const QtTranslations qt(locale);
        ASSERT_TRUE(qt.isLoaded()) << c.locale << ": no qtbase catalogue in " << QtTranslations::defaultFolder().toStdString();
        QtBundle bundle(locale);
        fakes::FakePlatform fake;
        fake.defaults.setBool(Keys::onboarded, true);
        AppDelegate delegate(fake.platform(bundle), {});
        delegate.applicationDidFinishLaunching();

        delegate.perform(MenuAction::showAbout, std::nullopt);
        ASSERT_NE(delegate.aboutDialog(), nullptr);
        EXPECT_EQ(buttonTexts(*delegate.aboutDialog()), c.about) << c.locale;
        delegate.aboutDialog()->close();

        // Raises the first of the three alerts. The fake only records them, and they are shown as
        // real message boxes further down.
        fake.launches.launch("com.apple.Music");  // with no player installed
        ASSERT_EQ(fake.alerts.shown.size(), 1u) << c.locale;
        fake.alerts.answer();
        // The first answer offers 99.0, newer than the compiled-in 1.0.0, and gives the update
        // alert; the empty one stands for a failed check. With the alert above that makes three,
        // in the order the comparison below relies on.
        for (const auto& answer : {std::optional(VersionInfo{"99.0", "https://example.org/download"}),
                                   std::optional<VersionInfo>()}) {
            delegate.checkForUpdates();
            fake.versionFeed.answer(answer);
            fake.scheduler.runDue();
            fake.alerts.answer();
        }
        ASSERT_EQ(fake.alerts.shown.size(), 3u) << c.locale;
        QtAlerts alerts;
        std::vector<std::set<QString>> shown;
        // Collects the buttons of each box as it is shown. The outer vector keeps the order of the
        // alerts, while each inner set ignores the order of the buttons.
        alerts.onShown = [&shown](QMessageBox& box) { shown.push_back(buttonTexts(box)); };
        for (const Alert& alert : fake.alerts.shown) alerts.show(alert, {});
        EXPECT_EQ(shown, (std::vector{c.noPlayer, c.update, c.failed})) << c.locale;

        fakes::FakeLoginItemService loginItems;
        fakes::FakeTrayPresence tray;
        SettingsWindowController settings(fake.applications, fake.launcher, fake.defaults, bundle, loginItems, tray,
                                          fake.launches, fake.windows);
        // Both panes are held to the same set, since buttonTexts() also finds buttons that are not
        // visible at the moment.
        for (const auto pane : {SettingsPane::general, SettingsPane::player}) {
            settings.show(pane);
            std::set<QString> texts = buttonTexts(*settings.window());
            texts.erase("YouTube Music (web)");  // a player's name stays as it is
            EXPECT_EQ(texts, c.settings) << c.locale;
        }
        settings.window()->close();
    }
}

// lupdate, run over the sources as the update_translations target runs it, finds every marked
// text; each has a finished German and French translation compiled in, in the context the
// bundle looks texts up in, and no entry is left over from a text the sources no longer have.
TEST(TranslationsTest, TranslationFilesAreCompleteForWhatLupdateFinds) {
    // lupdate rewrites the files it is given, so it works on copies in a directory that is removed
    // with `dir`; the source tree stays as it was.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString sources = QStringLiteral(KESTRUNE_SOURCE_DIR "/src");
    const std::vector<QString> languages{QStringLiteral("de"), QStringLiteral("fr")};
    // The options arrive as one string joined by '|'. Empty pieces are dropped, so "a||b" gives
    // two arguments, not three.
    QStringList arguments = QString::fromUtf8(KESTRUNE_LUPDATE_OPTIONS).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    // "-ts" has to come last here: the file names that the loop below appends are its values.
    arguments << QStringLiteral("-I") << sources << QStringLiteral("-I") << sources + QStringLiteral("/app") << sources
              << QStringLiteral("-ts");
    for (const QString& language : languages) {
        const QString name = QStringLiteral("kestrune_%1.ts").arg(language);
        ASSERT_TRUE(QFile::copy(sources + QStringLiteral("/app/translations/") + name, dir.filePath(name)));
        arguments << dir.filePath(name);
    }
    QProcess lupdate;
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    lupdate.start(QStringLiteral(KESTRUNE_LUPDATE), arguments);
    // Waits up to 60 seconds. The result is also false if lupdate could not be started at all.
    ASSERT_TRUE(lupdate.waitForFinished(60000));
    const std::string log = lupdate.readAll().toStdString();
    // Checked before the exit code, which means nothing after a crash.
    ASSERT_EQ(lupdate.exitStatus(), QProcess::NormalExit) << log;
    ASSERT_EQ(lupdate.exitCode(), 0) << log;

    for (const QString& language : languages) {
        QFile ts(dir.filePath(QStringLiteral("kestrune_%1.ts").arg(language)));
        ASSERT_TRUE(ts.open(QIODevice::ReadOnly));
        const QtBundle bundle{QLocale(language)};
        const std::string lang = language.toStdString();
        int messages = 0;
        // Both values outlive a loop turn: the context's name comes before its messages, and each
        // source before its translation.
        QString context;
        QString source;
        QXmlStreamReader xml(&ts);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            // readElementText() leaves the reader on the closing tag of the same name, so the
            // tests below still compare against "name" or "source" and the turn ends at
            // `continue`.
            if (xml.name() == QLatin1String("name")) context = xml.readElementText();
            if (xml.name() == QLatin1String("source")) source = xml.readElementText();
            if (xml.name() != QLatin1String("translation")) continue;
            ++messages;
            const std::string english = source.toStdString();
            // Must be read before readElementText(), which moves on to the closing tag, where
            // there are no attributes.
            const std::string type = xml.attributes().value(QLatin1String("type")).toString().toStdString();
            const QString translation = xml.readElementText();
            EXPECT_EQ(context.toStdString(), QtBundle::context) << lang << ": \"" << english << "\" is filed elsewhere";
            if (type == "unfinished") {
                ADD_FAILURE() << lang << ": no translation of \"" << english << '"';
            } else if (!type.empty()) {
                ADD_FAILURE() << lang << ": \"" << english << "\" is no longer in the sources (" << type
                              << "); run the update_translations target";
            } else {
                EXPECT_FALSE(translation.isEmpty()) << lang << ": empty translation of \"" << english << '"';
                // Looks in the compiled-in catalogue, not in the file just parsed. If the text is
                // missing there, value_or(english) makes the placeholder counts equal, so only the
                // missing entry is reported.
                const auto shipped = bundle.translation(english);
                EXPECT_TRUE(shipped) << lang << ": not compiled in: " << english;
                // Each %@ is where a name or version goes: one lost leaves the value out.
                EXPECT_EQ(placeholders(shipped.value_or(english)), placeholders(english))
                    << lang << ": \"" << english << "\" -> \"" << shipped.value_or("") << '"';
            }
        }
        // atEnd() is also true after a parse error, so without this check a file cut short would
        // look like a complete one.
        ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
        // Keeps the test from passing on an almost empty file, where the loop would have had
        // little or nothing to check.
        EXPECT_GT(messages, 30) << lang << ": lupdate found too few texts:\n" << log;
    }
}

}  // namespace
}  // namespace kestrune

#include "AppDelegate.h"
#include "FakePlatform.h"
#include "FakeVersionFeed.h"
#include "core/AboutPanel.h"
#include "core/AppConstants.h"
#include "core/Keys.h"
#include "linux/QtBundle.h"

#include <QAction>
#include <QDirIterator>
#include <QFile>
#include <QMenu>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace kestrune {
namespace {

TEST(TranslationsTest, LocaleChoosesTheLanguageAndEnglishIsTheFallback) {
    EXPECT_EQ(localized(QtBundle(QLocale(QStringLiteral("de_DE"))), "Redirect Apple Music"), "Apple Music umleiten");
    EXPECT_EQ(localized(QtBundle(QLocale(QStringLiteral("fr_CA"))), "Redirect Apple Music"), "Rediriger Apple Music");
    EXPECT_EQ(localized(QtBundle(QLocale(QStringLiteral("en_GB"))), "Redirect Apple Music"), "Redirect Apple Music");
    EXPECT_EQ(localized(QtBundle(QLocale(QStringLiteral("ja_JP"))), "Redirect Apple Music"), "Redirect Apple Music");
    EXPECT_EQ(localized(QtBundle(QLocale(QStringLiteral("de_DE"))), "No such text"), "No such text");
    EXPECT_EQ(appVersion(QtBundle()), "1.0.0") << "the project version is compiled in";
}

TEST(TranslationsTest, MenusTranslateButNamesPrefixAndHostStay) {
    fakes::FakePlatform fake;
    fakes::FakeVersionFeed feed;
    QtBundle french(QLocale(QStringLiteral("fr_FR")));
    fake.workspace.install("com.spotify.client");
    fake.defaults.setBool(Keys::onboarded, true);
    AppDelegate delegate({fake.workspace, fake.defaults, fake.scheduler, fake.scheduler, fake.play, fake.alerts, french, feed}, {});
    delegate.applicationDidFinishLaunching();

    QMenu& menu = delegate.statusItem()->menu();
    emit menu.aboutToShow();
    QStringList titles;
    for (const QAction* action : menu.actions())
        if (!action->isSeparator()) titles << action->text();
    EXPECT_EQ(titles, (QStringList{"Activé : ouvre Spotify", "Rediriger Apple Music", "Lecteur", "Réglages…",
                                   "Rechercher des mises à jour…", "À propos de Kestrune", "Quitter Kestrune"}));
    QStringList players;
    for (const QAction* action : menu.actions()[3]->menu()->actions()) players << action->text();
    EXPECT_EQ(players, (QStringList{"Spotify", "YouTube Music (web)"}));
    EXPECT_EQ(delegate.statusItem()->tray().toolTip(), "Kestrune: Activé : ouvre Spotify");
    EXPECT_EQ(delegate.mainMenu()->menus()[1]->title(), "Édition");

    const auto about = aboutPanel(french);
    EXPECT_EQ(about.applicationName, "Kestrune");
    EXPECT_EQ(about.credits[1].text, websiteHost());
    EXPECT_TRUE(about.credits[0].text.starts_with("Ferme Apple Music"));
}

TEST(TranslationsTest, TheTooltipSaysWhenNoLaunchCanBeSeen) {
    const std::pair<const char*, QString> cases[] = {
        {"en_US", "Kestrune: No player selected\nApple Music launches cannot be watched here."},
        {"de_DE", "Kestrune: Kein Player ausgewählt\nStarts von Apple Music können hier nicht erkannt werden."},
        {"fr_FR", "Kestrune: Aucun lecteur sélectionné\nLes lancements d’Apple Music ne peuvent pas être surveillés ici."},
    };
    for (const auto& [locale, expected] : cases) {
        fakes::FakePlatform fake;
        fakes::FakeVersionFeed feed;
        QtBundle bundle{QLocale(QString::fromLatin1(locale))};
        fake.defaults.setBool(Keys::onboarded, true);
        AppDelegate delegate({fake.workspace, fake.defaults, fake.scheduler, fake.scheduler, fake.play, fake.alerts, bundle, feed}, {});
        bool watched = false;
        delegate.setLaunchesWatched([&watched] { return watched; });
        delegate.applicationDidFinishLaunching();
        EXPECT_EQ(delegate.statusItem()->tray().toolTip(), expected) << locale;
        watched = true;
        emit delegate.statusItem()->menu().aboutToShow();
        EXPECT_FALSE(delegate.statusItem()->tray().toolTip().contains('\n')) << locale;
    }
}

// Every text the code passes to localized() has a finished German and French translation.
TEST(TranslationsTest, TranslationsAreCompleteForEveryTextInTheSources) {
    std::set<QString> used;
    // localized(bundle, "…"), and the windows' shorthand text("…") for it.
    const QRegularExpression call(
        QStringLiteral(R"re((?:localized\(\s*[\w.\->*]+\s*,|\btext\()\s*((?:"(?:[^"\\]|\\.)*"\s*)+)\))re"));
    const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
    QDirIterator sources(QStringLiteral(KESTRUNE_SOURCE_DIR "/src"), {"*.cpp", "*.h"}, QDir::Files,
                         QDirIterator::Subdirectories);
    while (sources.hasNext()) {
        QFile file(sources.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = call.globalMatch(text); match.hasNext();) {
            QString joined;
            for (auto part = literal.globalMatch(match.next().captured(1)); part.hasNext();)
                joined += part.next().captured(1).replace(QStringLiteral("\\\""), QStringLiteral("\""));
            used.insert(joined);
        }
    }
    EXPECT_GT(used.size(), 30u);

    for (const char* language : {"de", "fr"}) {
        QFile ts(QStringLiteral(KESTRUNE_SOURCE_DIR "/src/app/translations/kestrune_%1.ts").arg(QLatin1String(language)));
        ASSERT_TRUE(ts.open(QIODevice::ReadOnly));
        std::map<QString, QString> translations;
        QXmlStreamReader xml(&ts);
        QString source;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            if (xml.name() == QLatin1String("source")) source = xml.readElementText();
            if (xml.name() == QLatin1String("translation")) {
                EXPECT_TRUE(xml.attributes().value(QLatin1String("type")).isEmpty()) << language << " " << source.toStdString();
                translations[source] = xml.readElementText();
            }
        }
        ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
        const QtBundle bundle{QLocale(QLatin1String(language))};
        for (const QString& english : used) {
            EXPECT_FALSE(translations[english].isEmpty()) << language << ": no translation of \"" << english.toStdString() << '"';
            EXPECT_TRUE(bundle.translation(english.toStdString())) << language << ": not compiled in: " << english.toStdString();
        }
    }
}

}  // namespace
}  // namespace kestrune

#include "QtAlerts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextDocumentFragment>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace kestrune {
namespace {

// The buttons as laid out on screen, left to right.
std::vector<QAbstractButton*> visualOrder(QMessageBox& box) {
    auto buttons = box.buttons();
    std::vector<QAbstractButton*> result(buttons.begin(), buttons.end());
    std::ranges::sort(result, {}, [&box](QAbstractButton* b) { return b->mapTo(&box, QPoint()).x(); });
    return result;
}

QString plain(const QString& html) { return QTextDocumentFragment::fromHtml(html).toPlainText(); }

TEST(QtAlertsTest, ShowsABoldHeadingTheBodyAnIconAndButtonsInOrder) {
    QtAlerts alerts;
    const Alert alert{"No music <player> selected", "Kestrune left Apple Music open.",
                      {"Open Settings", "Get Spotify", "Cancel"}};
    for (std::size_t chosen = 0; chosen < 3; ++chosen) {
        QPointer<QMessageBox> shown;
        alerts.onShown = [&](QMessageBox& box) { shown = &box; };
        std::optional<std::size_t> answer;
        alerts.activateApplication();
        alerts.show(alert, [&](std::size_t button) { answer = button; });

        ASSERT_TRUE(shown);
        EXPECT_TRUE(shown->isVisible());
        EXPECT_FALSE(answer) << "show() returns before the user answers";
        EXPECT_TRUE(shown->text().startsWith("<b>"));
        EXPECT_EQ(plain(shown->text()), "No music <player> selected") << "the heading is escaped, not markup";
        EXPECT_EQ(shown->informativeText(), "Kestrune left Apple Music open.");
        EXPECT_FALSE(shown->iconPixmap().isNull());
        QStringList seen;
        for (auto* button : visualOrder(*shown)) seen << button->text();
        EXPECT_EQ(seen, (QStringList{"Open Settings", "Get Spotify", "Cancel"}));

        visualOrder(*shown)[chosen]->click();
        EXPECT_EQ(answer, chosen);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(shown) << "a closed alert is freed";
    }
}

TEST(QtAlertsTest, EscapeAndTheCloseButtonAnswerWithTheLastButtonAndReturnTheFirst) {
    QtAlerts alerts;
    const Alert alert{"Kestrune 2.0 is available", "You have version 1.0.", {"Download", "Later"}};
    struct Case {
        const char* name;
        std::function<void(QMessageBox&)> act;
        std::size_t expected;
    };
    const Case cases[] = {
        {"escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, 1},
        {"close", [](QMessageBox& box) { box.close(); }, 1},
        {"return", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }, 0},
    };
    for (const auto& c : cases) {
        std::optional<std::size_t> answer;
        alerts.onShown = c.act;
        alerts.show(alert, [&](std::size_t button) { answer = button; });
        EXPECT_EQ(answer, c.expected) << c.name;
    }
}

// A click that reaches another window through the window system, as a user's would: Qt drops
// it there while a modal window is open.
TEST(QtAlertsTest, AnOpenAlertBlocksNoOtherWindow) {
    QPushButton other(QStringLiteral("Other"));
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    int clicks = 0;
    QObject::connect(&other, &QPushButton::clicked, [&] { ++clicks; });

    QtAlerts alerts;
    QPointer<QMessageBox> shown;
    alerts.onShown = [&](QMessageBox& box) { shown = &box; };
    alerts.show({"Heading", "Body", {"OK"}}, [](std::size_t) {});
    ASSERT_TRUE(shown);
    QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, other.rect().center());
    EXPECT_EQ(clicks, 1);
}

TEST(QtAlertsTest, AlertsStillOpenWhenItGoesAwayAreClosedUnanswered) {
    QPointer<QMessageBox> shown;
    int answers = 0;
    {
        QtAlerts alerts;
        alerts.onShown = [&](QMessageBox& box) { shown = &box; };
        alerts.show({"Heading", "Body", {"OK"}}, [&](std::size_t) { ++answers; });
        ASSERT_TRUE(shown);
    }
    EXPECT_FALSE(shown);
    EXPECT_EQ(answers, 0);
}

}  // namespace
}  // namespace kestrune

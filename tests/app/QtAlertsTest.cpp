#include "QtAlerts.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace kestrune {
namespace {

// The buttons as laid out on screen, left to right.
std::vector<QAbstractButton*> visualOrder(QMessageBox& box) {
    auto buttons = box.buttons();
    std::vector<QAbstractButton*> result(buttons.begin(), buttons.end());
    std::ranges::sort(result, {}, [&box](QAbstractButton* b) { return b->mapTo(&box, QPoint()).x(); });
    return result;
}

TEST(QtAlertsTest, ShowsTheTextsAndButtonsInOrderAndAnswersWithTheButtonIndex) {
    QtAlerts alerts;
    const Alert alert{"No music player selected", "Kestrune left Apple Music open.", {"Open Settings", "Get Spotify", "Cancel"}};
    for (int chosen = 0; chosen < 3; ++chosen) {
        QStringList seen;
        alerts.onShown = [&](QMessageBox& box) {
            EXPECT_EQ(box.text(), "No music player selected");
            EXPECT_EQ(box.informativeText(), "Kestrune left Apple Music open.");
            for (auto* button : visualOrder(box)) seen << button->text();
            visualOrder(box)[static_cast<std::size_t>(chosen)]->click();
        };
        alerts.activateApplication();
        EXPECT_EQ(alerts.runModal(alert), alertFirstButtonReturn + chosen);
        EXPECT_EQ(seen, (QStringList{"Open Settings", "Get Spotify", "Cancel"}));
    }
}

TEST(QtAlertsTest, EscapeAnswersWithTheLastButtonAndReturnTheFirst) {
    QtAlerts alerts;
    const Alert alert{"Kestrune 2.0 is available", "You have version 1.0.", {"Download", "Later"}};
    alerts.onShown = [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); };
    EXPECT_EQ(alerts.runModal(alert), alertFirstButtonReturn + 1);
    alerts.onShown = [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); };
    EXPECT_EQ(alerts.runModal(alert), alertFirstButtonReturn);
}

}  // namespace
}  // namespace kestrune

#pragma once

#include "platform/VersionFeed.h"

#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace kestrune {

// Runs one fetch to its end, turning the event loop meanwhile, and returns what it delivered.
inline std::optional<VersionInfo> fetchToEnd(VersionFeed& feed) {
    bool done = false;
    std::optional<VersionInfo> result;
    feed.fetch([&](std::optional<VersionInfo> info) {
        done = true;
        result = std::move(info);
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
    return result;
}

}  // namespace kestrune

#pragma once

#include "platform/MainQueue.h"

#include <QObject>

namespace kestrune {

// The main queue is the Qt event loop of the thread this object lives on.
class QtMainQueue final : public MainQueue {
public:
    explicit QtMainQueue(QObject* context);
    void async(std::function<void()> block) override;
    void asyncAfter(Seconds delay, std::function<void()> block) override;

private:
    QObject* context_;
};

class SteadyClock final : public Clock {
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
};

}  // namespace kestrune

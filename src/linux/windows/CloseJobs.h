#pragma once

#include <QObject>
#include <QTimer>

#include <list>
#include <memory>
#include <utility>

namespace kestrune {

// The close requests under way, each a job that says when it is over; it is deleted from
// the event loop afterwards, never from within its own callbacks.
template <typename Job>
class CloseJobs {
public:
    template <typename... Args>
    void start(Args&&... args) {
        auto it = jobs_.emplace(jobs_.end());
        *it = std::make_unique<Job>(std::forward<Args>(args)..., [this, it] {
            QTimer::singleShot(0, &context_, [this, it] { jobs_.erase(it); });
        });
    }

private:
    QObject context_;  // declared first, so destroyed last: no queued deletion outlives the list
    std::list<std::unique_ptr<Job>> jobs_;
};

}  // namespace kestrune

#include "QtMainQueue.h"

#include <QMetaObject>
#include <QTimer>

#include <cmath>

namespace kestrune {

QtMainQueue::QtMainQueue(QObject* context) : context_(context) {}

void QtMainQueue::async(std::function<void()> block) {
    // Queued onto the context's thread, so it runs after the current event whichever thread calls.
    QMetaObject::invokeMethod(context_, std::move(block), Qt::QueuedConnection);
}

void QtMainQueue::asyncAfter(Seconds delay, std::function<void()> block) {
    if (delay <= Seconds::zero()) return async(std::move(block));
    const auto ms = std::chrono::milliseconds(static_cast<long long>(std::ceil(delay.count() * 1000.0)));
    // A precise timer: the play retries rely on their 1-second spacing.
    QMetaObject::invokeMethod(
        context_,
        [context = context_, ms, block = std::move(block)]() mutable {
            QTimer::singleShot(ms, Qt::PreciseTimer, context, std::move(block));
        },
        Qt::QueuedConnection);
}

}  // namespace kestrune

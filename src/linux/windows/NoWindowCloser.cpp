#include "linux/windows/NoWindowCloser.h"

#include <QTimer>

namespace kestrune {

void NoWindowCloser::closeWindows(const WindowIdentity&, WindowsToClose, std::chrono::milliseconds,
                                  std::function<void(WindowCloseReport)> done) {
    QTimer::singleShot(0, &context_, [done = std::move(done)] {
        done(WindowCloseReport{.noWayOnThisDesktop = true, .closed = {}, .stayed = {}});
    });
}

}  // namespace kestrune

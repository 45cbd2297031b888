#include "linux/windows/CombinedWindowCloser.h"

namespace kestrune {

CombinedWindowCloser::CombinedWindowCloser(std::unique_ptr<WindowCloser> first, std::unique_ptr<WindowCloser> second)
    : first_(std::move(first)), second_(std::move(second)) {}

bool CombinedWindowCloser::canCloseWindows() const {
    return first_->canCloseWindows() || second_->canCloseWindows();
}

void CombinedWindowCloser::closeWindows(const WindowIdentity& identity, WindowsToClose which, std::chrono::milliseconds wait,
                                        std::function<void(WindowCloseReport)> done) {
    struct Pending {
        std::function<void(WindowCloseReport)> done;
        int answers = 0;
        int noWay = 0;
        bool told = false;
        WindowCloseReport merged;
    };
    auto pending = std::make_shared<Pending>();
    pending->done = std::move(done);
    const auto answer = [pending](WindowCloseReport report) {
        if (pending->told) return;  // the other one found the windows already
        ++pending->answers;
        pending->noWay += report.noWayOnThisDesktop ? 1 : 0;
        auto& merged = pending->merged;
        merged.closed.insert(merged.closed.end(), report.closed.begin(), report.closed.end());
        merged.stayed.insert(merged.stayed.end(), report.stayed.begin(), report.stayed.end());
        const bool found = !report.closed.empty() || !report.stayed.empty();
        if (!found && pending->answers < 2) return;
        pending->told = true;
        merged.noWayOnThisDesktop = pending->noWay == 2;
        pending->done(std::move(merged));
    };
    first_->closeWindows(identity, which, wait, answer);
    second_->closeWindows(identity, which, wait, answer);
}

}  // namespace kestrune

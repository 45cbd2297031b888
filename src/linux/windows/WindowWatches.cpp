#include "linux/windows/WindowWatches.h"

#include "linux/windows/KWinWindowWatch.h"
#include "linux/windows/WlrootsWindowWatch.h"
#include "linux/windows/X11WindowWatch.h"

#include <memory>
#include <utility>

namespace kestrune {
namespace {

// A Wayland compositor's own windows and those of its Xwayland, followed side by side.
class BothWindowWatches final : public WindowWatch {
public:
    BothWindowWatches(std::unique_ptr<WindowWatch> first, std::unique_ptr<WindowWatch> second)
        : first_(std::move(first)), second_(std::move(second)) {}

private:
    std::unique_ptr<WindowWatch> first_, second_;
};

}  // namespace

WindowFollower::MakeWatch makeWindowWatch(WindowSystem system, const std::string& waylandDisplay,
                                          const std::string& display) {
    using Seen = WindowWatch::SeenHandler;
    switch (system) {
    case WindowSystem::x11:
        return [display](const std::vector<std::string>&, bool includingOpen, Seen seen) -> std::unique_ptr<WindowWatch> {
            return std::make_unique<X11WindowWatch>(display, includingOpen, std::move(seen));
        };
    case WindowSystem::wlroots:
        return [display, waylandDisplay](const std::vector<std::string>&, bool includingOpen,
                                         Seen seen) -> std::unique_ptr<WindowWatch> {
            auto own = std::make_unique<WlrootsWindowWatch>(waylandDisplay, includingOpen, seen);
            if (display.empty()) return own;
            return std::make_unique<BothWindowWatches>(std::move(own),
                                                       std::make_unique<X11WindowWatch>(display, includingOpen, seen));
        };
    case WindowSystem::kdeWayland:
        return [](const std::vector<std::string>& names, bool includingOpen, Seen seen) -> std::unique_ptr<WindowWatch> {
            return std::make_unique<KWinWindowWatch>(names, includingOpen, std::move(seen));
        };
    case WindowSystem::gnomeWayland:
        if (display.empty()) break;
        return [display](const std::vector<std::string>&, bool includingOpen, Seen seen) -> std::unique_ptr<WindowWatch> {
            return std::make_unique<X11WindowWatch>(display, includingOpen, std::move(seen));
        };
    case WindowSystem::none:
        break;
    }
    return {};
}

}  // namespace kestrune

#pragma once

#include "linux/windows/WindowFollowing.h"
#include "linux/windows/WindowWatch.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrune {

// Follows the windows that map on the desktop while asked to and while a web app of Apple
// Music is installed, and tells each window of one by that web app's identity. The window
// system is reached through a watch, made only then: otherwise no connection is held. It
// lives in the window-closer module, made by LazyWindowFollower.
class WindowFollower final : public WindowFollowing {
public:
    // A watch of this session's windows; `names` are every name of the identities, for a
    // watch that asks its window system to tell those alone. None where none can be made.
    using MakeWatch = std::function<std::unique_ptr<WindowWatch>(const std::vector<std::string>& names,
                                                                 bool includingOpen, WindowWatch::SeenHandler seen)>;

    WindowFollower(Identities identities, MakeWatch makeWatch);

    void observeWindowLaunches(MappedHandler handler) override { handler_ = std::move(handler); }
    void startFollowing(bool includingOpen) override;
    void stopFollowing() override;
    void identitiesChanged() override;
    bool watching() const override { return watch_ != nullptr; }

    // The identity among `identities` that names `window`, compared without case (KWin
    // lowercases WM_CLASS); none for a window of no web app.
    static std::optional<WindowIdentity> identityOf(const std::vector<WindowIdentity>& identities, const SeenWindow& window);

private:
    void rewatch(bool includingOpen);

    Identities identities_;
    MakeWatch makeWatch_;
    MappedHandler handler_;
    bool following_ = false;
    std::vector<WindowIdentity> known_;
    std::unique_ptr<WindowWatch> watch_;
};

}  // namespace kestrune

#pragma once

#include <functional>
#include <memory>
#include <string>

namespace kestrune {

// A top-level window that mapped, by the names its window system gives it; a name the
// window system does not have is empty.
struct SeenWindow {
    std::string x11Instance, x11Class;  // the two parts of WM_CLASS
    std::string waylandAppId;
};

// Follows the top-level windows that map in one window system, for as long as it lives,
// and tells each once on the main thread. Ending it lets go of the window system.
class WindowWatch {
public:
    using SeenHandler = std::function<void(const SeenWindow&)>;
    virtual ~WindowWatch() = default;
};

}  // namespace kestrune

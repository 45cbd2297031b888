#include "linux/windows/LazyWindowCloser.h"

#include "BuildConfig.h"
#include "linux/common/ModuleEntry.h"
#include "linux/windows/WindowCloserModule.h"

#include <QTimer>

#include <cstdio>

namespace kestrune {

LazyWindowCloser::LazyWindowCloser(SessionFacts session, QStringList modulePaths)
    : session_(std::move(session)), modulePaths_(std::move(modulePaths)) {
    if (windowSystemOf(session_) == WindowSystem::gnomeWayland)
        shell_ = std::make_unique<ShellExtensionState>(QDBusConnection::sessionBus(), QStringLiteral(KESTRUNE_SHELL_EXTENSION_UUID));
}

// Closers under way end with theirs; the module itself stays loaded.
LazyWindowCloser::~LazyWindowCloser() = default;

QStringList LazyWindowCloser::modulePaths(const QString& applicationDir) {
    return kestrune::modulePaths(applicationDir, QStringLiteral(KESTRUNE_WINDOW_CLOSER_MODULE));
}

bool LazyWindowCloser::canCloseWindows() const {
    // The module's closer asks the extension at each request: the shell tells beforehand.
    if (shell_) return !session_.display.empty() || shell_->enabled();
    if (closer_) return closer_->canCloseWindows();
    if (const auto known = canCloseWindowsIn(session_)) return *known;
    const WindowCloser* real = closer();
    return real && real->canCloseWindows();
}

bool LazyWindowCloser::canCloseWaylandWindows() const {
    if (shell_) return shell_->enabled();
    if (closer_) return closer_->canCloseWaylandWindows();
    if (const auto known = canCloseWaylandWindowsIn(session_)) return *known;
    const WindowCloser* real = closer();
    return real && real->canCloseWaylandWindows();
}

std::string LazyWindowCloser::turnOnCommand() const {
    if (!shell_ || shell_->enabled()) return {};
    return "gnome-extensions enable " KESTRUNE_SHELL_EXTENSION_UUID;
}

void LazyWindowCloser::closeWindows(const WindowIdentity& identity, WindowsToClose which,
                                    std::chrono::milliseconds wait, std::function<void(WindowCloseReport)> done) {
    if (WindowCloser* real = closer()) return real->closeWindows(identity, which, wait, std::move(done));
    QTimer::singleShot(0, &context_, [done = std::move(done)] {
        done(WindowCloseReport{.noWayOnThisDesktop = true, .closed = {}, .stayed = {}});
    });
}

WindowCloser* LazyWindowCloser::closer() const {
    if (closer_) return closer_.get();
    const auto factory = reinterpret_cast<WindowCloserFactory>(
        loadModuleEntry(modulePaths_, windowCloserFactoryName, "cannot close windows"));
    if (!factory) return nullptr;
    closer_.reset(factory(windowSystemOf(session_), session_.waylandDisplay.c_str(), session_.display.c_str()));
    if (!closer_) std::fprintf(stderr, "kestrune: cannot close windows: the module made no closer\n");
    return closer_.get();
}

}  // namespace kestrune

#pragma once

#include "linux/windows/ShellExtensionState.h"
#include "linux/windows/WindowSession.h"
#include "platform/WindowCloser.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace kestrune {

// The session's window closer from a module loaded when windows are first to be closed:
// the closers and wayland-client with libffi cost an idle Kestrune about 180 KB of resident
// memory, and most sessions never see a web app of Apple Music. Whether windows can be
// closed is answered from the session where it tells (canCloseWindowsIn), so the idle
// process never loads the module; a wlroots session without Xwayland loads it at the first
// question, where Qt's Wayland platform has mapped wayland-client already. While the module
// cannot be loaded, a request is answered that there is no way, saying why on stderr; the
// next request tries again. On GNOME on Wayland whether its own windows can be closed is
// whether Kestrune's shell extension is on, as the shell tells (ShellExtensionState).
class LazyWindowCloser final : public WindowCloser {
public:
    LazyWindowCloser(SessionFacts session, QStringList modulePaths);
    ~LazyWindowCloser() override;

    // As LazyVersionFeed's: beside the executable, then the installation's module folder.
    static QStringList modulePaths(const QString& applicationDir);

    bool canCloseWindows() const override;
    bool canCloseWaylandWindows() const override;
    std::string turnOnCommand() const override;
    void closeWindows(const WindowIdentity& identity, WindowsToClose which, std::chrono::milliseconds wait,
                      std::function<void(WindowCloseReport)> done) override;

private:
    // The closer, or null after printing why there is none.
    WindowCloser* closer() const;

    SessionFacts session_;
    QStringList modulePaths_;
    mutable std::unique_ptr<WindowCloser> closer_;
    std::unique_ptr<ShellExtensionState> shell_;  // on GNOME on Wayland alone
    QObject context_;  // the "no way" answer comes from the event loop, as every answer does
};

}  // namespace kestrune

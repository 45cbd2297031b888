#pragma once

#include "ExecutableWatch.h"
#include "ProcessTable.h"
#include "platform/LaunchMonitor.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace kestrune {

// Launches of one application however they start: its programs are watched, and after an
// exec of one the user's processes running it are looked up, at once and a few more times
// within 200 ms (the exec is reported before the process has its new image). Handles are
// "pid:<PID>"; ending one goes through a pidfd, and for a script also ends what it started.
class ExecLaunchMonitor final : public QObject, public LaunchMonitor {
public:
    // Every handle starts with it.
    static constexpr std::string_view handlePrefix = "pid:";

    // Whether a process is left to another source, for one launch to be reported once.
    using Filter = std::function<bool(pid_t)>;

    ExecLaunchMonitor(std::string bundleID, ExecutableWatch::Resolver programs, Filter leaveToOthers,
                      QObject* parent = nullptr);
    ExecLaunchMonitor(std::string bundleID, ExecutableWatch::Resolver programs, Filter leaveToOthers,
                      ProcessTable table, QObject* parent = nullptr);
    ~ExecLaunchMonitor() override;

    // Leaves to the unit source a process in an application unit of `bundleID`, while
    // `unitsWatched` says that source is watching.
    static Filter leaveToApplicationUnits(std::string bundleID, std::function<bool()> unitsWatched);

    // The monitor of one application's installed entry: `desktopEntry` names its file, or none
    // while it is not installed; asked again at each `rearm`.
    static std::unique_ptr<ExecLaunchMonitor> forEntry(std::string bundleID,
                                                       std::function<std::optional<std::string>()> desktopEntry,
                                                       Filter leaveToOthers, QObject* parent = nullptr);

    // False when no program can be watched here (no inotify).
    bool available() const { return watch_.available(); }
    // Whether launches can be seen: inotify works, and the installed entry's program is known.
    bool watching() const { return available() && !(programUnknown_ && *programUnknown_); }
    // Resolves the programs again: the application's entries changed.
    void rearm() { watch_.rearm(); }

    void observeLaunches(LaunchHandler handler) override;
    std::vector<RunningApplication> runningApplications(std::string_view bundleID) override;
    void forceTerminate(const RunningApplication& app) override;

private:
    using Instance = std::pair<pid_t, unsigned long long>;  // PID and start time: a reused PID is another

    void opened();
    void look();
    std::vector<pid_t> runningNow() const;

    std::string bundleID_;
    Filter leaveToOthers_;
    ProcessTable table_;
    ExecutableWatch watch_;
    LaunchHandler handler_;
    QTimer again_;
    std::size_t round_ = std::numeric_limits<std::size_t>::max();  // no looking again until an exec
    std::set<Instance> reported_;
    std::shared_ptr<const bool> programUnknown_;  // set by forEntry's resolver
};

}  // namespace kestrune

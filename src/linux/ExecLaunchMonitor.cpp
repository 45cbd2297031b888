#include "ExecLaunchMonitor.h"

#include "core/ApplicationIds.h"
#include "EntryProgram.h"
#include "UnitName.h"

#include <QMetaObject>

#include <array>
#include <charconv>
#include <fstream>
#include <sstream>

namespace kestrune {
namespace {

// When to look again after an exec, in ms from the previous look: about 200 ms in all.
constexpr std::array<int, 5> lookAgainAfter{5, 15, 30, 50, 100};

// The process's start time in clock ticks since boot: with the PID it names one process.
unsigned long long startTime(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    // Fields after the name start at 3 (state); the start time is field 22.
    for (int i = 3; i < 22 && fields >> field; ++i) {}
    unsigned long long ticks = 0;
    fields >> ticks;
    return ticks;
}

std::optional<pid_t> pidOfHandle(std::string_view handle) {
    if (!handle.starts_with(ExecLaunchMonitor::handlePrefix)) return std::nullopt;
    handle.remove_prefix(ExecLaunchMonitor::handlePrefix.size());
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(handle.data(), handle.data() + handle.size(), pid);
    if (error != std::errc() || end != handle.data() + handle.size() || pid <= 0) return std::nullopt;
    return pid;
}

}  // namespace

ExecLaunchMonitor::ExecLaunchMonitor(std::string bundleID, ExecutableWatch::Resolver programs, Filter leaveToOthers,
                                     QObject* parent)
    : ExecLaunchMonitor(std::move(bundleID), std::move(programs), std::move(leaveToOthers), ProcessTable(), parent) {}

ExecLaunchMonitor::ExecLaunchMonitor(std::string bundleID, ExecutableWatch::Resolver programs, Filter leaveToOthers,
                                     ProcessTable table, QObject* parent)
    : QObject(parent), bundleID_(std::move(bundleID)), leaveToOthers_(std::move(leaveToOthers)), table_(std::move(table)),
      watch_(std::move(programs), [this](const ProgramFile&) { opened(); }, this) {
    again_.setSingleShot(true);
    connect(&again_, &QTimer::timeout, this, &ExecLaunchMonitor::look);
}

std::unique_ptr<ExecLaunchMonitor> ExecLaunchMonitor::forEntry(std::string bundleID,
                                                             std::function<std::optional<std::string>()> desktopEntry,
                                                             Filter leaveToOthers, QObject* parent) {
    auto unknown = std::make_shared<bool>(false);
    auto programs = [desktopEntry = std::move(desktopEntry), lookup = systemProgramLookup(), unknown] {
        std::vector<std::string> paths;
        const auto entry = desktopEntry();
        if (entry) {
            if (auto program = entryProgram(*entry, lookup)) paths.push_back(std::move(*program));
        }
        *unknown = entry && paths.empty();
        return paths;
    };
    auto monitor = std::make_unique<ExecLaunchMonitor>(std::move(bundleID), std::move(programs), std::move(leaveToOthers),
                                                       parent);
    monitor->programUnknown_ = unknown;
    return monitor;
}

ExecLaunchMonitor::~ExecLaunchMonitor() = default;

ExecLaunchMonitor::Filter ExecLaunchMonitor::leaveToApplicationUnits(std::string bundleID,
                                                                      std::function<bool()> unitsWatched) {
    return [bundleID = std::move(bundleID), unitsWatched = std::move(unitsWatched), table = ProcessTable()](pid_t pid) {
        if (!unitsWatched()) return false;
        const auto unit = table.unitOf(pid);
        const auto parsed = unit ? parseApplicationUnit(*unit) : std::nullopt;
        return parsed && matchesApplication(bundleID, parsed->applicationID);
    };
}

void ExecLaunchMonitor::observeLaunches(LaunchHandler handler) {
    handler_ = std::move(handler);
    // What already runs is reported the same way, from the event loop like every launch.
    QMetaObject::invokeMethod(this, &ExecLaunchMonitor::look, Qt::QueuedConnection);
}

std::vector<pid_t> ExecLaunchMonitor::runningNow() const {
    std::vector<pid_t> pids;
    for (const auto& program : watch_.programs()) {
        for (const pid_t pid : table_.running(program)) {
            if (!leaveToOthers_ || !leaveToOthers_(pid)) pids.push_back(pid);
        }
    }
    return pids;
}

std::vector<RunningApplication> ExecLaunchMonitor::runningApplications(std::string_view bundleID) {
    std::vector<RunningApplication> apps;
    if (bundleID != bundleID_) return apps;
    for (const pid_t pid : runningNow()) apps.push_back({std::string(handlePrefix) + std::to_string(pid), bundleID_});
    return apps;
}

void ExecLaunchMonitor::forceTerminate(const RunningApplication& app) {
    const auto pid = pidOfHandle(app.handle);
    if (!pid) return;
    // Only a process that runs a watched program now: the handle alone proves nothing.
    for (const auto& program : watch_.programs()) {
        if (program.script ? table_.killWithDescendants(*pid, program) : table_.kill(*pid, program)) return;
    }
}

void ExecLaunchMonitor::opened() {
    round_ = 0;
    again_.stop();
    look();
}

void ExecLaunchMonitor::look() {
    if (!handler_) return;
    std::set<Instance> alive;
    std::vector<pid_t> fresh;
    for (const pid_t pid : runningNow()) {
        const Instance instance{pid, startTime(pid)};
        alive.insert(instance);
        if (!reported_.contains(instance)) fresh.push_back(pid);
    }
    // Forget what ended, so the set stays as small as what runs.
    reported_ = alive;
    if (round_ < lookAgainAfter.size()) again_.start(lookAgainAfter[round_++]);
    for (const pid_t pid : fresh) handler_({std::string(handlePrefix) + std::to_string(pid), bundleID_});
}

}  // namespace kestrune

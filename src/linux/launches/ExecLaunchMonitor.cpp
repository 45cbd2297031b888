#include "ExecLaunchMonitor.h"

#include "core/AppleMusicEntry.h"
#include "core/ProgramAttribution.h"
#include "linux/applications/DesktopEntryFile.h"
#include "linux/launches/ClientProcesses.h"
#include "linux/launches/EntryProgram.h"
#include "linux/launches/LauncherTargets.h"
#include "linux/launches/LaunchesLog.h"
#include "linux/launches/WebAppProcesses.h"
#include "linux/systemd/UnitName.h"

#include <QMetaObject>

#include <unistd.h>

#include <array>
#include <set>
#include <utility>

namespace kestrune {
namespace {

// When to look again after an exec, in ms from the previous look: about 200 ms in all. A
// launcher that execs the real program runs its own image for a millisecond or two, so
// the first looks come close together.
constexpr std::array<int, 7> lookAgainAfter{1, 1, 2, 4, 12, 80, 100};
// How long after its start a process may still be exec'ing what it was started for, in
// clock ticks (of 1/100 s on Linux): until then it is looked at again.
constexpr unsigned long long youngTicks = 100;
// How long a process reported and not ended stays pinned: a redirect ends it at once.
constexpr std::chrono::seconds keepFound{2};
// At most this many PIDs handed out since the last look are looked at one by one; more, and
// /proc is listed instead.
constexpr pid_t maxProbed = 2048;

std::string ownBinary() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

// What the rule's answer means, as the log says it.
const char* attributionReason(Attribution why) {
    switch (why) {
        case Attribution::inAppleMusicUnit: return "Apple Music, in its own unit";
        case Attribution::ownProgram: return "Apple Music";
        case Attribution::ownProgramInOtherUnit: return "Apple Music; the unit is another application's and stays";
        case Attribution::otherUser: return "not the user's alone (another user's, or set-user-ID): spared";
        case Attribution::kestrune: return "Kestrune, or started by it: spared";
        case Attribution::otherProgram: return "not its program: spared";
    }
    return "";
}

}  // namespace

ExecLaunchMonitor::ExecLaunchMonitor(std::string bundleID, ExecutableWatch::Resolver programs, ApplicationUnits units,
                                     ProcessTable table, QObject* parent)
    : QObject(parent), bundleID_(std::move(bundleID)), units_(std::move(units)), table_(std::move(table)),
      watch_(
          [this, programs = std::move(programs)] {
              // The watch also re-arms by itself when a program is replaced, which may change
              // what is watched: told once the re-arm is done.
              QMetaObject::invokeMethod(
                  this,
                  [this] {
                      coverageMayHaveChanged();
                      watchedEntriesMayHaveChanged();
                  },
                  Qt::QueuedConnection);
              return programs();
          },
          [this](const ProgramFile&) { opened(); }, this) {
    again_.setSingleShot(true);
    again_.setTimerType(Qt::PreciseTimer);
    connect(&again_, &QTimer::timeout, this, &ExecLaunchMonitor::lookAgain);
}

std::unique_ptr<ExecLaunchMonitor> ExecLaunchMonitor::forEntries(std::string bundleID,
                                                               std::function<std::vector<std::string>()> desktopEntries,
                                                               std::function<std::vector<std::string>()> allEntries,
                                                               ApplicationUnits units, ProcessTable table,
                                                               QObject* parent) {
    auto status = std::make_shared<std::vector<EntryProgram>>();
    auto launchers = std::make_shared<LauncherTargets>(flatpakFolders());
    auto others = std::make_shared<std::set<std::string, std::less<>>>();
    auto owners = std::make_shared<std::map<std::string, std::string, std::less<>>>();
    auto programs = [desktopEntries = std::move(desktopEntries), allEntries = std::move(allEntries), status, launchers,
                     others, owners] {
        std::vector<ExecutableWatch::Target> targets;
        const auto own = desktopEntries();
        status->clear();
        owners->clear();
        if (own.empty()) return targets;
        // Decided afresh at every change of the entries: a program another entry starts too
        // (a browser, a URL or file handler, the chosen player) is not the application's. The
        // application's own entries (one client as a deb and as a flatpak) may share one.
        ProgramUses uses{{}, fileIdentity(ownBinary()), {}};
        const auto lookup = systemProgramLookup();
        std::set<std::string, std::less<>> othersNamed;
        for (const auto& other : allEntries ? allEntries() : std::vector<std::string>{}) {
            if (std::ranges::find(own, other) != own.end()) continue;
            auto named = programsNamedBy(other, lookup);
            othersNamed.insert(named.programs.begin(), named.programs.end());
            if (named.unresolved) uses.unresolved.push_back(std::move(*named.unresolved));
        }
        const auto shareAll = [&uses](const auto& paths) {
            for (const auto& path : paths) {
                if (const auto id = fileIdentity(path)) uses.otherEntries.insert(*id);
            }
        };
        shareAll(othersNamed);
        const auto alone = [&](const std::string& path, const std::vector<std::string>& names) {
            const auto id = fileIdentity(path);
            return id && programOwnership({path, *id, names}, uses, fileIdentity) == Ownership::alone;
        };
        bool othersLaunchersRead = false;
        for (const auto& entry : own) {
            FollowedLinks links;
            const auto program = entryProgram(entry, systemProgramLookup(&links));
            auto& told = status->emplace_back(EntryProgram{entry, Program::unknown});
            if (!program) continue;
            auto names = links[*program];
            told.program = Program::shared;
            if (!alone(*program, names)) continue;
            told.program = Program::watched;
            // What a launcher execs is watched as well when it is the application's alone, so a
            // look that comes after the exec still finds the launch.
            const auto execd = launchers->of(*program, systemProgramLookup(&links));
            targets.push_back({*program, std::move(names)});
            owners->emplace(*program, entry);
            // Another entry's launcher may exec the same program (a runtime): then it is shared.
            if (!execd.empty() && !othersLaunchersRead) {
                othersLaunchersRead = true;
                for (const auto& named : othersNamed) shareAll(launchers->of(named, lookup));
            }
            for (const auto& next : execd) {
                auto nextNames = links[next];
                if (!alone(next, nextNames)) continue;
                targets.push_back({next, std::move(nextNames)});
                owners->emplace(next, entry);
            }
        }
        *others = std::move(othersNamed);
        return targets;
    };
    auto monitor = std::make_unique<ExecLaunchMonitor>(std::move(bundleID), std::move(programs), std::move(units),
                                                       std::move(table), parent);
    monitor->entries_ = status;
    monitor->otherPrograms_ = others;
    monitor->entryOfProgram_ = owners;
    return monitor;
}

ExecLaunchMonitor::Program ExecLaunchMonitor::program() const {
    if (!entries_) return Program::watched;
    if (entries_->empty()) return Program::notInstalled;
    // The least covered entry speaks for all: a launch of it would not be seen.
    auto least = Program::watched;
    for (const auto& entry : *entries_) {
        if (entry.program == Program::unknown) return Program::unknown;
        if (entry.program == Program::shared) least = Program::shared;
    }
    return least;
}

std::vector<WatchedEntry> ExecLaunchMonitor::watchedEntries() const {
    std::vector<WatchedEntry> entries;
    if (!entries_) return entries;
    for (const auto& [file, program] : *entries_) {
        WatchedEntry entry = describe_ ? describe_(file) : WatchedEntry{desktopIDOfFile(file), {}, Packaging::package, {}};
        entry.coverage = caught(entry.packaging, false, available() && program == Program::watched);
        entries.push_back(std::move(entry));
    }
    return entries;
}

ExecLaunchMonitor::~ExecLaunchMonitor() {
    // The notifiers go with this object, after the pidfds they watch.
    for (const auto& [pid, ending] : ending_) ending.exited->setEnabled(false);
}

void ExecLaunchMonitor::rearm() {
    watch_.rearm();
    // Another program may be watched now: every process is looked at afresh, at the next exec.
    std::erase_if(seen_, [](const auto& entry) { return !entry.second.reported; });
    listAll_ = true;
    coverageMayHaveChanged();
}

void ExecLaunchMonitor::observeLaunches(LaunchHandler handler) {
    handler_ = std::move(handler);
    // What already runs is reported the same way, from the event loop like every launch.
    QMetaObject::invokeMethod(this, &ExecLaunchMonitor::look, Qt::QueuedConnection);
}

std::optional<ExecLaunchMonitor::Found> ExecLaunchMonitor::attributed(pid_t pid, const ProcessTable::Identity& identity,
                                                                     bool* told) const {
    const auto& programs = watch_.knownFiles();
    if (const auto run = table_.whichRuns(pid, programs)) {
        const auto& [index, match] = *run;
        const auto& program = programs[index];
        auto facts = table_.facts(pid, identity, match);
        auto unit = table_.unitOf(pid);
        const auto parsed = unit ? parseApplicationUnit(*unit) : std::nullopt;
        const bool applicationUnit = parsed && units_.ownApplication && units_.ownApplication(parsed->applicationID);
        facts.inAppleMusicUnit = applicationUnit;
        facts.inOtherApplicationUnit = parsed && !applicationUnit;
        // Pinned after what decides, with its start time read after its unit: a process that
        // has begun to exit shows no unit any more, and a launch the unit source has already
        // ended is not a second launch. The same process still, all that was read was its
        // own, and the pidfd follows it even once a launcher has exec'd the program it starts
        // a moment later; a reused PID is never taken for it.
        auto process = table_.pin(pid, identity.startTime);
        // Only programs that are the application's alone are watched (see forEntries): one run
        // in another application's unit (a terminal's, a dock's) is the application all the
        // same, and only it and what it starts end, never that unit.
        const auto why = attribute(facts);
        const bool leftToUnit = applicationUnit && units_.reported && units_.reported(*unit);
        if (told && !*told && process) {
            *told = true;
            qCDebug(launchesLog, "%s: %s%s", described(pid, unit, program).c_str(), attributionReason(why),
                    isAppleMusic(why) && leftToUnit ? ", reported by its unit" : "");
        }
        if (!process || !isAppleMusic(why) || leftToUnit) return std::nullopt;
        return Found{std::move(*process), program, std::chrono::steady_clock::now(), std::move(unit), applicationUnit,
                     facts.inOtherApplicationUnit};
    }
    return std::nullopt;
}

std::string ExecLaunchMonitor::described(pid_t pid, const std::optional<std::string>& unit, const ProgramFile& program) const {
    std::string client = "Apple Music";
    if (const auto owner = entryOfProgram_->find(program.path); owner != entryOfProgram_->end())
        client = describe_ ? describe_(owner->second).name : desktopIDOfFile(owner->second);
    return "pid " + std::to_string(pid) + " in " + unit.value_or("no unit") + " runs " + client + "'s program " + program.path;
}

std::vector<RunningApplication> ExecLaunchMonitor::runningApplications(std::string_view bundleID) {
    std::vector<RunningApplication> apps;
    if (bundleID != bundleID_) return apps;
    for (const auto& program : watch_.knownFiles()) {
        for (const pid_t pid : table_.running(program)) {
            const auto identity = table_.identity(pid);
            if (!identity) continue;
            if (attributed(pid, *identity)) {
                apps.push_back(launchOf(pid, identity->startTime));
            }
        }
    }
    return apps;
}

RunningApplication ExecLaunchMonitor::launchOf(pid_t pid, unsigned long long startTime) const {
    return {bundleID_, LaunchProcess{pid, startTime}, std::nullopt};
}

std::optional<pid_t> ExecLaunchMonitor::pidOf(const RunningApplication& app) {
    const auto* process = app.process();
    if (!process || process->pid <= 0 || process->pid > std::numeric_limits<pid_t>::max()) return std::nullopt;
    return static_cast<pid_t>(process->pid);
}

void ExecLaunchMonitor::forceTerminate(const RunningApplication& app) {
    const auto pid = pidOf(app);
    if (!pid) return;
    const auto startTime = app.process()->startTime;
    std::optional<Found> found;
    if (const auto it = found_.find(*pid); it != found_.end() && it->second.process.startTime() == startTime) {
        found = std::move(it->second);
        found_.erase(it);
    } else if (const auto identity = table_.identity(*pid); identity && identity->startTime == startTime) {
        // Not found by a look (one from runningApplications): it must be the application now.
        found = attributed(*pid, *identity);
    }
    if (!found) return;
    // Stopped at once: it starts nothing more while what else is its is worked out, and its
    // stop has landed by the time it is ended.
    ProcessTable::stop(found->process);
    // What it started and what else is this client's end with it, never another application's.
    auto bounds = clientBounds(table_, *pid, found->program, found->unit, *otherPrograms_, units_.ownApplication);
    const bool sent = table_.end(found->process, clientBelonging(table_, std::move(bounds)));
    qCInfo(launchesLog, "%s: Apple Music, %s", described(*pid, found->unit, found->program).c_str(),
           !sent                          ? "already gone"
           : found->applicationUnit       ? "ended with what it started and its unit"
           : found->otherApplicationUnit  ? "ended with what it started; the unit is another application's and stays"
                                          : "ended with what it started");
    followEnding(std::move(found->process));
    // The unit as it was when the process was found: a killed process shows none. Another
    // application's unit is never ended, nor its failed state touched.
    if (found->applicationUnit) {
        if (units_.end) units_.end(*found->unit);
    } else if (!found->otherApplicationUnit && found->unit && found->unit->ends_with(".service") && endingService_) {
        endingService_(*found->unit);
    }
}

void ExecLaunchMonitor::endWebAppProcess(const WindowIdentity& webApp, std::function<void(bool ended)> done) {
    if (webApp.ownProcessProfile.empty()) return done(false);
    seekWebAppProcess(webApp.ownProcessProfile, 0, std::move(done));
}

void ExecLaunchMonitor::seekWebAppProcess(std::string profile, int attempt, std::function<void(bool ended)> done) {
    // At once, then 50, 100, 200 and 400 ms after the look before: 750 ms in all.
    constexpr int attempts = 5;
    if (endWebAppProcessesNow(profile)) return done(true);
    if (attempt + 1 >= attempts) return done(false);
    QTimer::singleShot(50 << attempt, this, [this, profile = std::move(profile), attempt, done = std::move(done)]() mutable {
        seekWebAppProcess(std::move(profile), attempt + 1, std::move(done));
    });
}

bool ExecLaunchMonitor::endWebAppProcessesNow(const std::string& profile) {
    bool sent = false;
    for (const pid_t pid : webAppProcesses(table_, profile)) {
        const auto identity = table_.identity(pid);
        if (!identity) continue;
        auto process = table_.pin(pid, identity->startTime);
        // Read again once pinned: the PID may have been handed on since.
        if (!process || !runsWebApp(table_, pid, profile) || !process->verify()) continue;
        const bool ended = table_.end(*process);
        qCInfo(launchesLog, "process %d: the Apple Music web app's own (profile %s), %s", static_cast<int>(pid),
               profile.c_str(), ended ? "ended with what it started" : "already gone");
        sent |= ended;
        if (ended) followEnding(std::move(*process));
    }
    return sent;
}

void ExecLaunchMonitor::followEnding(ProcessRef process) {
    const pid_t pid = process.pid();
    endingOver(pid);  // one ended before under the PID is surely gone
    // A pidfd turns readable once its process has exited; it stays owned here meanwhile.
    auto* exited = new QSocketNotifier(process.fd(), QSocketNotifier::Read, this);
    connect(exited, &QSocketNotifier::activated, this, [this, pid] { endingOver(pid); });
    // One that cannot exit (held in a stalled read) is not waited for long.
    QTimer::singleShot(std::chrono::seconds(1), exited, [this, pid] { endingOver(pid); });
    ending_.emplace(pid, Ending{std::move(process), exited, {}});
}

void ExecLaunchMonitor::endingOver(pid_t pid) {
    const auto it = ending_.find(pid);
    if (it == ending_.end()) return;
    auto over = std::move(it->second);
    ending_.erase(it);
    // Not deleted here: this may run inside the notifier's own signal.
    over.exited->setEnabled(false);
    over.exited->deleteLater();
    over.process.reset();
    for (auto& then : over.then) then();
}

void ExecLaunchMonitor::whenEnded(const RunningApplication& app, std::function<void()> ended) {
    const auto pid = pidOf(app);
    const auto it = pid ? ending_.find(*pid) : ending_.end();
    if (it == ending_.end() || it->second.process.startTime() != app.process()->startTime) return ended();
    it->second.then.push_back(std::move(ended));
}

void ExecLaunchMonitor::opened() {
    round_ = 0;
    again_.stop();
    look();
}

bool ExecLaunchMonitor::examine(pid_t pid, Seen& entry, unsigned long long now, std::vector<LaunchProcess>& fresh) {
    entry.young = !entry.thread && now < entry.startTime + youngTicks;
    if (entry.reported || entry.thread) return false;
    if (auto found = attributed(pid, {entry.parent, entry.startTime}, &entry.told)) {
        if (units_.claim) units_.claim(found->applicationUnit ? found->unit : std::nullopt);
        found_.erase(pid);
        found_.emplace(pid, std::move(*found));
        entry.reported = true;
        fresh.push_back({pid, entry.startTime});
        return false;
    }
    return entry.young;
}

void ExecLaunchMonitor::look() {
    if (!handler_) return;
    const auto now = ProcessTable::ticksNow();
    std::vector<LaunchProcess> fresh;
    // PIDs are handed out in turn: what started since the last look lies between the last
    // PID seen then and the last one handed out now, which spares listing /proc. Listed
    // anyway after a re-arm, when PIDs wrapped or jumped far, and when the table grew.
    const auto last = table_.lastPid();
    const bool listAll = listAll_ || !last || !lastPid_ || *last < *lastPid_ || *last - *lastPid_ > maxProbed ||
                         seen_.size() > 2 * listed_ + maxProbed;
    // A read of the program, not an exec: nothing started, and nothing is young.
    if (!listAll && *last == *lastPid_ && young_.empty() && found_.empty()) return;
    std::vector<pid_t> pids;
    if (listAll) {
        pids = table_.processes();
    } else {
        for (pid_t pid = *lastPid_ + 1; pid <= *last; ++pid) pids.push_back(pid);
        pids.insert(pids.end(), young_.begin(), young_.end());
    }
    lastPid_ = last;
    const unsigned generation = ++generation_;
    std::vector<pid_t> young;
    for (const pid_t pid : pids) {
        auto [known, added] = seen_.try_emplace(pid);
        Seen& entry = known->second;
        const bool again = !added && entry.young && !entry.reported;
        entry.generation = generation;
        if (!added && !again) continue;
        const auto identity = table_.identity(pid);
        if (!identity) {
            seen_.erase(known);  // gone, or a thread's ID: nothing to remember
            continue;
        }
        const bool renewed = added || identity->startTime != entry.startTime;
        if (renewed) entry = Seen{identity->startTime, identity->parent, true, false, generation, false, false};
        if (!examine(pid, entry, now, fresh)) continue;
        // PIDs probed in turn are threads' IDs as well, which are never taken for a launch (no
        // pidfd pins one): one is not looked at again. A thread that execs takes over its
        // process's ID, so its own is never looked at.
        if (renewed && !listAll && !ProcessTable::leadsProcess(pid)) {
            entry.thread = true;
            entry.young = false;
            continue;
        }
        young.push_back(pid);
    }
    young_ = std::move(young);
    if (listAll) {
        // Forget what ended, so the table stays as small as what runs.
        std::erase_if(seen_, [generation](const auto& known) { return known.second.generation != generation; });
        listed_ = seen_.size();
        listAll_ = false;
    }
    report(fresh);
}

void ExecLaunchMonitor::lookAgain() {
    if (!handler_) return;
    const auto now = ProcessTable::ticksNow();
    std::vector<LaunchProcess> fresh;
    // Its identity is not read again: the open of every exec is followed by a look, which
    // finds a PID handed out anew, and a process found is checked once pinned (attributed).
    std::erase_if(young_, [&](pid_t pid) {
        const auto known = seen_.find(pid);
        return known == seen_.end() || !examine(pid, known->second, now, fresh);
    });
    report(fresh);
}

void ExecLaunchMonitor::report(const std::vector<LaunchProcess>& fresh) {
    // What ended, or was not ended a while after it was reported, lets go of its pidfd.
    const auto stale = std::chrono::steady_clock::now() - keepFound;
    for (auto it = found_.begin(); it != found_.end();) {
        const auto next = std::next(it);
        const auto entry = seen_.find(it->first);
        if (entry == seen_.end() || entry->second.startTime != it->second.process.startTime() || it->second.at < stale) {
            found_.erase(it);
        }
        it = next;
    }
    // Only a young process may still be exec'ing what it was started for.
    if (young_.empty()) round_ = lookAgainAfter.size();
    if (round_ < lookAgainAfter.size()) again_.start(lookAgainAfter[round_++]);
    for (const auto& process : fresh) handler_({bundleID_, process, std::nullopt});
}

}  // namespace kestrune

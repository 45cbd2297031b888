#pragma once

#include "linux/launches/ExecutableWatch.h"
#include "linux/launches/ProcessTable.h"
#include "platform/LaunchMonitor.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrune {

struct ApplicationUnit;

// Launches of one application however they start: its programs are watched, and after an
// exec of one the user's processes running it are looked for, at once and a few more times
// within 200 ms (the exec is reported before the process has its new image). Only a
// program that belongs to the application alone is ever watched (see forEntries), and a
// process is taken for it by attribute() alone. Its launches are processes; ending one goes
// through the pidfd taken when it was found, so a launcher that has exec'd something else
// meanwhile is still the one ended, and what it started ends too (see clientBelonging).
class ExecLaunchMonitor final : public QObject, public LaunchMonitor {
public:
    // The source that reports the application's units, so that a launch both sources see is
    // reported once, by whichever sees it first. Each is told only of application units of
    // `bundleID`; any may be empty.
    struct ApplicationUnits {
        // Whether that source has reported the unit: a process in it is left to that source.
        std::function<bool(const std::string& unit)> reported;
        // A launch is reported here, in that unit, or in none of them yet (a desktop may put
        // it into one after its end): that source is not to report it again.
        std::function<void(const std::optional<std::string>& unit)> claim;
        // A process of the unit was ended here: the rest of the unit is to end as well.
        std::function<void(const std::string& unit)> end;
        // Whether an application ID (a unit's) is the application's, as that source tells
        // its units: what runs in such a unit is the application's; none when empty.
        std::function<bool(std::string_view applicationID)> ownApplication;
    };
    // Told the unit of a process ended here when it is a service (not the application's own),
    // which the kill leaves failed.
    using UnitHandler = std::function<void(const std::string& unit)>;

    // What is watched for the installed entry.
    enum class Program {
        notInstalled,  // no entry: nothing to watch
        unknown,       // what the entry runs cannot be known
        shared,        // it runs a program that is not the application's alone
        watched,
    };

    // The monitor of the programs `programs` resolves, as they are, read from `table`.
    ExecLaunchMonitor(std::string bundleID, ExecutableWatch::Resolver programs, ApplicationUnits units,
                      ProcessTable table, QObject* parent = nullptr);
    ~ExecLaunchMonitor() override;

    // The monitor of every installed entry of the application (one client as a deb, another
    // as a flatpak): `desktopEntries` names their files, and `allEntries` every installed
    // entry's file; both are asked again at each `rearm`. Each entry's program is watched
    // only when it belongs to the application alone: no other entry names it (by identity,
    // or in an Exec that cannot be resolved), it is not Kestrune, nor a shared kind of program.
    static std::unique_ptr<ExecLaunchMonitor> forEntries(std::string bundleID,
                                                         std::function<std::vector<std::string>()> desktopEntries,
                                                         std::function<std::vector<std::string>()> allEntries,
                                                         ApplicationUnits units, ProcessTable table = ProcessTable(),
                                                         QObject* parent = nullptr);

    // What one installed entry's program is to the monitor.
    struct EntryProgram {
        std::string desktopFile;
        Program program = Program::unknown;
    };

    // False when no program can be watched here (no inotify).
    bool available() const { return watch_.available(); }
    // What the installed entries' programs are to this monitor, the least watched of them
    // (forEntries only; else `watched`).
    Program program() const;
    // Whether launches can be seen: inotify works, and the installed entry's program is watched
    // or no entry is installed.
    bool watching() const { return available() && (program() == Program::watched || program() == Program::notInstalled); }
    // Everywhere while watching(): its program is caught in an application unit or in none.
    LaunchCoverage coverage() const override { return watching() ? LaunchCoverage::everywhere : LaunchCoverage::nowhere; }
    // It watches programs, never units.
    bool unitsWatched() const override { return false; }
    // Resolves the programs again: the application's entries changed.
    void rearm();
    void onEndingService(UnitHandler handler) { endingService_ = std::move(handler); }
    // How an entry's file is named to the user (forEntries only): its ID, name and packaging.
    void describeEntries(std::function<WatchedEntry(const std::string& desktopFile)> describe) {
        describe_ = std::move(describe);
    }
    // Every installed entry, as the Apple Music model catches it by this source alone:
    // `everywhere` when its program is watched, else `nowhere`.
    std::vector<WatchedEntry> watchedEntries() const override;

    void observeLaunches(LaunchHandler handler) override;
    std::vector<RunningApplication> runningApplications(std::string_view bundleID) override;
    void forceTerminate(const RunningApplication& app) override;
    // Once the process ended there has exited, or 1 s after its end.
    void whenEnded(const RunningApplication& app, std::function<void()> ended) override;
    // Looked for at once, and again a few times within a second while none is found:
    // the process in a unit just told of may still be exec'ing into the web app.
    void endWebAppProcess(const WindowIdentity& webApp, std::function<void(bool ended)> done) override;

private:
    // A process looked at: after its first look only a young one is looked at again, since it
    // may still be exec'ing what it was started for.
    struct Seen {
        unsigned long long startTime = 0;
        pid_t parent = 0;  // as first read
        bool young = false;
        bool reported = false;
        unsigned generation = 0;  // of the last look that listed it
        bool thread = false;      // another thread of a process: never looked at
        bool told = false;        // what the rule made of it is in the log
    };
    // A process taken for the application, pinned until it is ended or gone.
    struct Found {
        ProcessRef process;
        ProgramFile program;  // what it was found running
        std::chrono::steady_clock::time_point at;
        std::optional<std::string> unit;  // the systemd unit it runs in
        bool applicationUnit = false;     // that unit is one of the application's own
        bool otherApplicationUnit = false;  // that unit is another application's: it stays
    };

    void opened();
    // Every process not seen before, and the young ones again.
    void look();
    // Only the young processes the last look found: the one an exec is turning into the
    // program was there already when the exec began.
    void lookAgain();
    // Reports the process when it is the application; whether it is still to be looked at again.
    bool examine(pid_t pid, Seen& entry, unsigned long long now, std::vector<LaunchProcess>& fresh);
    void report(const std::vector<LaunchProcess>& fresh);
    // The launch of a process found.
    RunningApplication launchOf(pid_t pid, unsigned long long startTime) const;
    // The PID of a launch of this monitor's, as a process: none for any other.
    static std::optional<pid_t> pidOf(const RunningApplication& app);
    // The process when it runs a watched program and the rule takes it for the application.
    // What the rule made of it goes to the log when `told` is given and not yet set, which
    // it then is.
    std::optional<Found> attributed(pid_t pid, const ProcessTable::Identity& identity, bool* told = nullptr) const;
    // How the process is named in the log: its PID, its unit and the program it runs.
    std::string described(pid_t pid, const std::optional<std::string>& unit, const ProgramFile& program) const;
    // Follows the ended process through its pidfd until it has exited.
    // Ends the processes of the web app of that profile found now; whether one was.
    bool endWebAppProcessesNow(const std::string& profile);
    // Looks for them `attempt` times already, and ends what it finds; `done` once over.
    void seekWebAppProcess(std::string profile, int attempt, std::function<void(bool ended)> done);
    void followEnding(ProcessRef process);
    // Tells those waiting for the process's end, and lets go of it.
    void endingOver(pid_t pid);

    std::string bundleID_;
    ApplicationUnits units_;
    ProcessTable table_;
    ExecutableWatch watch_;
    LaunchHandler handler_;
    UnitHandler endingService_;
    std::function<WatchedEntry(const std::string&)> describe_;
    QTimer again_;
    std::size_t round_ = std::numeric_limits<std::size_t>::max();  // no looking again until an exec
    std::unordered_map<pid_t, Seen> seen_;
    std::vector<pid_t> young_;  // looked at again after an exec
    unsigned generation_ = 0;
    std::optional<pid_t> lastPid_;  // the last PID handed out at the last look
    std::size_t listed_ = 0;        // processes at the last listing of /proc
    bool listAll_ = true;
    std::map<pid_t, Found> found_;
    // A process ended, until it has exited.
    struct Ending {
        ProcessRef process;
        QSocketNotifier* exited = nullptr;  // on its pidfd; its timeout goes with it
        std::vector<std::function<void()>> then;
    };
    std::map<pid_t, Ending> ending_;
    std::shared_ptr<std::vector<EntryProgram>> entries_;  // none: not made for entries
    // The other installed entries' programs, as last resolved: never ended with Apple Music.
    std::shared_ptr<std::set<std::string, std::less<>>> otherPrograms_ = std::make_shared<std::set<std::string, std::less<>>>();
    // The entry file of each watched program, as last resolved (forEntries only).
    std::shared_ptr<std::map<std::string, std::string, std::less<>>> entryOfProgram_ =
        std::make_shared<std::map<std::string, std::string, std::less<>>>();
};

}  // namespace kestrune

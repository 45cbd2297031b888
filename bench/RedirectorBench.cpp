// The cost of the launch path. Run: build/bench/redirector_bench
#include "FakePlatform.h"
#include "core/Keys.h"
#include "core/Redirector.h"

#include <benchmark/benchmark.h>

#include <stdexcept>

using namespace kestrune;

// Any launch that is not Apple Music: one identifier comparison, nothing else.
static void LaunchOfAnotherApplication(benchmark::State& state) {
    fakes::FakePlatform fake;
    Redirector redirector(fake.platform());
    const RunningApplication editor{std::nullopt, LaunchUnit{"app-gnome-org.gnome.TextEditor-1234.scope"}, std::nullopt};
    for (auto _ : state) {
        redirector.applicationDidLaunch(editor);
        benchmark::ClobberMemory();
    }
    if (fake.applications.lookups != 0 || fake.launches.lookups != 0 || fake.defaults.reads != 0)
        throw std::logic_error("a launch of another application looked up applications or read the preferences");
}
BENCHMARK(LaunchOfAnotherApplication);

// Apple Music launching while a player is installed: read the preferences, resolve the
// player, terminate, and (inside the 3-second window) skip the open.
static void RedirectDecision(benchmark::State& state) {
    fakes::FakePlatform fake;
    for (const auto& player : Players::all())
        if (player.isApp()) fake.applications.install(player.id);
    fake.defaults.setString(Keys::playerID, "com.qobuz.desktop");
    Redirector redirector(fake.platform());
    Preferences(fake.defaults, fake.applications).registerDefaults();
    const RunningApplication music{"com.apple.Music", LaunchUnit{"app-gnome-com.apple.Music-1.scope"}, std::nullopt};
    for (auto _ : state) {
        redirector.applicationDidLaunch(music);
        benchmark::ClobberMemory();
    }
    state.counters["opens"] = static_cast<double>(fake.launcher.openedApplications.size());
}
BENCHMARK(RedirectDecision);

BENCHMARK_MAIN();

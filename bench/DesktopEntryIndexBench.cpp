// What web-app recognition adds to the desktop-entry index on a desktop with hundreds of
// entries. Run: build/bench/desktop_entry_index_bench
#include "linux/applications/DesktopEntryIndex.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using namespace kestrune;

namespace {

// 600 entries as a real desktop holds them: most are other applications, 20 are web apps of
// other sites, one is Apple Music's.
void writeEntries(const fs::path& folder) {
    fs::create_directories(folder);
    const auto write = [&](const std::string& id, const std::string& exec) {
        std::ofstream(folder / (id + ".desktop")) << "[Desktop Entry]\nType=Application\nName=" << id << "\nExec=" << exec << "\n";
    };
    for (int i = 0; i < 579; ++i) write("org.example.App" + std::to_string(i), "true %U");
    for (int i = 0; i < 20; ++i)
        write("chrome-" + std::string(32, static_cast<char>('a' + i % 16)) + "-Default", "true --app-id=other" + std::to_string(i));
    write("chrome-blgdilankhbcpipclgpdndahbehalgkh-Default",
          "true --profile-directory=Default --app-id=blgdilankhbcpipclgpdndahbehalgkh");
}

// A fresh index answering what the program watch asks at start: every Apple Music entry,
// which reads the 21 entries named like web apps; beside it a player's, which reads none.
void EntriesOfAFreshIndex(benchmark::State& state, const char* catalogueID) {
    for (auto _ : state) {
        DesktopEntryIndex index;
        benchmark::DoNotOptimize(index.desktopEntries(catalogueID));
    }
}
BENCHMARK_CAPTURE(EntriesOfAFreshIndex, appleMusic, "com.apple.Music")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EntriesOfAFreshIndex, player, "com.spotify.client")->Unit(benchmark::kMillisecond);

// What every application unit that starts costs: is it Apple Music, a web app of it? An
// application's, another web app's, and Apple Music's web app's.
void IdentifyAUnit(benchmark::State& state, const char* desktopID) {
    DesktopEntryIndex index;
    index.desktopEntries("com.apple.Music");
    for (auto _ : state) benchmark::DoNotOptimize(index.catalogueIDOf(desktopID));
}
BENCHMARK_CAPTURE(IdentifyAUnit, application, "org.example.App17");
BENCHMARK_CAPTURE(IdentifyAUnit, otherWebApp, "chrome-aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa-Default");
BENCHMARK_CAPTURE(IdentifyAUnit, appleMusicWebApp, "chrome-blgdilankhbcpipclgpdndahbehalgkh-Default");

}  // namespace

int main(int argc, char** argv) {
    // GLib reads the XDG variables once: point them at a tree of our own first.
    const fs::path root = fs::temp_directory_path() / ("kestrune-index-bench-" + std::to_string(::getpid()));
    writeEntries(root / "data" / "applications");
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_DATA_DIRS", (root / "none").c_str(), 1);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(root);
    return 0;
}

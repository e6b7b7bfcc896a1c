// Start-up: from exec of the program to its dialog shown and idle (and the program ended, which
// all programs here do the same way), and the peak memory of the process, for the tool and, in
// the same run, for a program with the same window and nothing behind it (the same controls
// and picture), and, for information, for a minimal Qt program that shows an empty QDialog.
// All run on Qt's offscreen platform with MORVANE_EXIT_WHEN_IDLE=1 and the trace at its
// default, in the tool's build folder, where its pictures lie.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Run {
    bool ok = false;
    double seconds = 0;
    long maxRssKiB = 0;
};

// A data folder of the run's own, so that the tool's check register is made there and not
// in the user's; removed at the end.
struct DataFolder {
    DataFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "morvane-bench-XXXXXX");
        if (mkdtemp(pattern.data()) != nullptr) {
            path = pattern;
        }
    }
    ~DataFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

// The environment of this process with the settings of a measured start on top.
std::vector<std::string> ChildEnvironment() {
    static const DataFolder data;
    static const std::string dataHome = "XDG_DATA_HOME=" + data.path;
    const char* overrides[] = {"QT_QPA_PLATFORM=offscreen", "MORVANE_EXIT_WHEN_IDLE=1",
                               dataHome.c_str()};
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        // As a user starts it: the trace as the program sets it by default.
        bool replaced = std::strncmp(*e, "MORVANE_TRACE=", 14) == 0;
        for (const char* o : overrides) {
            const char* eq = std::strchr(o, '=');
            replaced = replaced || std::strncmp(*e, o, static_cast<std::size_t>(eq - o + 1)) == 0;
        }
        if (!replaced) {
            env.emplace_back(*e);
        }
    }
    env.insert(env.end(), std::begin(overrides), std::end(overrides));
    return env;
}

Run Start(const char* program, const char* directory) {
    static const std::vector<std::string> env = ChildEnvironment();
    std::vector<char*> envp;
    for (const std::string& e : env) {
        envp.push_back(const_cast<char*>(e.c_str()));
    }
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, directory);

    Run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return run;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
        return run;
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.maxRssKiB = usage.ru_maxrss;  // KiB on Linux
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

void Startup(benchmark::State& state, const char* program, const char* directory) {
    double seconds = 0;
    double rss = 0;
    for (auto _ : state) {
        const Run run = Start(program, directory);
        if (!run.ok) {
            state.SkipWithError("the program did not start and end cleanly");
            return;
        }
        state.SetIterationTime(run.seconds);
        seconds += run.seconds;
        rss += static_cast<double>(run.maxRssKiB);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["startup_ms"] = seconds * 1e3 / n;
    state.counters["max_rss_kib"] = rss / n;
}

}  // namespace

// A start takes a tenth of a second; ten of them make one measurement.
BENCHMARK_CAPTURE(Startup, morvane, MORVANE_PROGRAM, MORVANE_PROGRAM_DIR)
    ->Name("startup/morvane")
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Startup, same, MORVANE_SAME_CONTROLS, MORVANE_PROGRAM_DIR)
    ->Name("startup/same-controls")
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Startup, empty, MORVANE_EMPTY_DIALOG, MORVANE_PROGRAM_DIR)
    ->Name("startup/empty-dialog")
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

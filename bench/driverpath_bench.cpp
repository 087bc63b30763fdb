// The command-line driver's whole path on a large model (n plain variables,
// every one recorded), beside the load of the same model, measured on whole
// processes in CPU seconds (all threads; a loaded machine disturbs them far
// less than wall time):
// - load_s: `korvex experiment big.l --write big.exp`, the load alone (and
//   the experiment's few lines written);
// - in the run `korvex run big.l --finish 0.01 --csv /dev/null`, timed by the
//   lines of its log: run_load_s up to "Model loaded successfully", setup_s
//   from there to "Starting Simulation" (the driver's set-up and the model's),
//   end_s from "Finished Simulation" to the process's end (the CSV written,
//   everything let go);
// - setup_per_load and end_per_load: setup_s and end_s over load_s (target:
//   at most 1 each);
// - run_above_load_bytes_per_var: the run's peak resident memory above the
//   load's, per variable.
// Run as: driverpath_bench --benchmark_counters_tabular=true
// (KORVEX_BENCH_PROGRAM names another korvex to measure, an older build say).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

const std::string& WorkDir()
{
    static const std::string dir = [] {
        std::string pattern = "/tmp/driverpath_bench_XXXXXX";
        return mkdtemp(pattern.data()) ? pattern : std::string("/tmp");
    }();
    return dir;
}

std::string Korvex()
{
    const char* other = std::getenv("KORVEX_BENCH_PROGRAM");
    return other && *other ? other : KORVEX_PROGRAM;
}

std::string WriteModel(int n)
{
    const std::string file = WorkDir() + "/big" + std::to_string(n) + ".l";
    std::ofstream out(file);
    out << "Model big version 1\n#DVariable " << n << "\n";
    for (int i = 0; i < n; ++i) out << "#real v" << i << "\n";
    return out ? file : std::string();
}

// A process run to its end: its wall and CPU time, the CPU seconds it had
// used when its standard error first held each of the texts watched for
// (CPU time, all threads: a loaded machine disturbs it far less than wall
// time), its peak resident memory and its exit code.
struct TimedRun {
    double wallS = 0.0;
    double cpuS = 0.0;
    std::map<std::string, double> seenAtCpuS;
    double peakBytes = 0.0;
    int exitCode = -1;
};

// The CPU seconds (user and system) a running process has used so far.
double CpuSecondsOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command's closing parenthesis, from the state on.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return 0.0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double user = 0.0, system = 0.0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) user = std::atof(field.c_str());
        if (i == 15) system = std::atof(field.c_str());
    }
    return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

TimedRun RunTimed(const std::vector<std::string>& argv, const std::vector<std::string>& watched)
{
    TimedRun result;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return result;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return result;
    }
    std::string said;
    char buffer[4096];
    for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        said.append(buffer, static_cast<std::size_t>(got));
        for (const std::string& text : watched)
            if (!result.seenAtCpuS.count(text) && said.find(text) != std::string::npos)
                result.seenAtCpuS[text] = CpuSecondsOf(pid);
    }
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return result;
    result.wallS = std::chrono::duration<double>(Clock::now() - start).count();
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); };
    result.cpuS = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    result.peakBytes = static_cast<double>(usage.ru_maxrss) * 1024.0;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

void BM_DriverPath(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    setenv("KORVEX_PROFILE", (WorkDir() + "/profile.ini").c_str(), 1);
    const std::string model = WriteModel(n);
    if (model.empty()) {
        state.SkipWithError("cannot write the model");
        return;
    }
    const std::string experiment = WorkDir() + "/big.exp";
    const char* loaded = "Model loaded successfully";
    const char* starting = "Starting Simulation";
    const char* finished = "Finished Simulation";
    for (auto _ : state) {
        const TimedRun load = RunTimed({Korvex(), "experiment", model, "--write", experiment}, {});
        const TimedRun run = RunTimed({Korvex(), "run", model, "--finish", "0.01", "--csv", "/dev/null"},
                                      {loaded, starting, finished});
        if (load.exitCode != 0 || run.exitCode != 0 || run.seenAtCpuS.size() != 3) {
            state.SkipWithError("a run failed");
            break;
        }
        const double setUp = run.seenAtCpuS.at(starting) - run.seenAtCpuS.at(loaded);
        const double end = run.cpuS - run.seenAtCpuS.at(finished);
        state.SetIterationTime(run.wallS);
        state.counters["load_s"] = load.cpuS;
        state.counters["run_load_s"] = run.seenAtCpuS.at(loaded);
        state.counters["setup_s"] = setUp;
        state.counters["end_s"] = end;
        state.counters["setup_per_load"] = setUp / load.cpuS;
        state.counters["end_per_load"] = end / load.cpuS;
        state.counters["run_above_load_bytes_per_var"] = (run.peakBytes - load.peakBytes) / n;
    }
    std::remove(model.c_str());
    std::remove(experiment.c_str());
}
BENCHMARK(BM_DriverPath)->ArgName("variables")->Arg(250000)->Arg(1000000)->Iterations(1)->UseManualTime()->Unit(
    benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

/*
 * Runs one child process to its end and reports what it cost, and separately runs a Python
 * generator through the shell to produce model files. For a measured run the child is spawned with
 * its output redirected, its standard error is optionally read through a pipe until end of file,
 * and only then is it reaped for its final usage. That order matters, because the CPU readings
 * taken during the watch come from /proc, where the process's entry lasts until it is reaped.
 */
#include "childprocess.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The CPU milliseconds (user and system) a running process has used so far.
double CpuMsOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    // The command name may itself hold spaces and parentheses, so the last closing parenthesis is
    // the only dependable place to start counting fields.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command's closing parenthesis, from the state on.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return 0.0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double user = 0.0, system = 0.0;
    // Counting starts at 3, the state, since the process id and command were cut off; 14 and 15
    // are user and system time in clock ticks. With 100 ticks a second, 150 + 50 ticks give 2000
    // ms.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) user = std::atof(field.c_str());
        if (i == 15) system = std::atof(field.c_str());
    }
    return (user + system) * 1e3 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Reads the program's standard error to its end, noting when each watched
// text first appears.
void Watch(int fd, pid_t pid, const std::vector<std::string>& watched, std::chrono::steady_clock::time_point start,
           ProgramCost& cost)
{
    // Everything read is kept, so a text split across two reads is still found.
    std::string said;
    char buffer[4096];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) {
        said.append(buffer, static_cast<std::size_t>(got));
        for (const std::string& text : watched)
            if (!cost.seenAtCpuMs.count(text) && said.find(text) != std::string::npos) {
                cost.seenAtCpuMs[text] = CpuMsOf(pid);
                cost.seenAtWallMs[text] =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            }
    }
}

}  // namespace

ProgramCost RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& watched)
{
    ProgramCost cost;
    int errors[2] = {-1, -1};
    if (!watched.empty() && pipe(errors) != 0) return cost;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (watched.empty()) {
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    } else {
        posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
        // The child has no use for the read end.
        posix_spawn_file_actions_addclose(&actions, errors[0]);
    }
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (!watched.empty()) {
        // The parent must drop its copy of the write end, or the read in Watch would never meet
        // end of file.
        close(errors[1]);
        if (spawned == 0) Watch(errors[0], pid, watched, start, cost);
        close(errors[0]);
    }
    if (spawned != 0) return cost;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return cost;
    cost.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) * 1e-3;
    };
    cost.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    // Linux gives ru_maxrss in kilobytes.
    cost.peakBytes = static_cast<double>(usage.ru_maxrss) * 1024.0;
    // A child ended by a signal has no exit status and reports -1, as does one that could not be
    // started.
    cost.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return cost;
}

std::string GenerateModel(const std::string& dir, const std::string& kind, int n, const std::string& options)
{
    const std::string command = "python3 " KORVEX_GENMODELS " " + kind + " " + std::to_string(n) + " --dir " + dir +
                                " " + options + " > /dev/null";
    if (std::system(command.c_str()) != 0) return {};
    // The path is rebuilt here rather than read from the script: chain with n 100 gives
    // chain100.l, while other kinds put an underscore before the number.
    return dir + "/" + (kind == "chain" ? "chain" + std::to_string(n) : kind + "_" + std::to_string(n)) + ".l";
}

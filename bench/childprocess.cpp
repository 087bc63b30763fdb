#include "childprocess.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

ProgramCost RunProgram(const std::vector<std::string>& argv)
{
    ProgramCost cost;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return cost;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return cost;
    cost.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec * 1e-3; };
    cost.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    cost.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return cost;
}

std::string GenerateModel(const std::string& dir, const std::string& kind, int n, const std::string& options)
{
    const std::string command = "python3 " KORVEX_GENMODELS " " + kind + " " + std::to_string(n) + " --dir " + dir +
                                " " + options + " > /dev/null";
    if (std::system(command.c_str()) != 0) return {};
    return dir + "/" + (kind == "chain" ? "chain" + std::to_string(n) : kind + "_" + std::to_string(n)) + ".l";
}

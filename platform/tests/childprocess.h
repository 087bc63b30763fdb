#pragma once
// Runs a program as a child process with a time limit, for tests that need a
// clean process (run-time loading) or several real processes (file locks).
// A child that does not end in time is killed, so a hang fails the test
// instead of stalling the suite.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace testchild {

struct Result {
    bool started = false;
    bool finished = false;  // false: killed at the time limit
    int exitCode = -1;      // -1 when it ended by a signal
    std::string output;     // stdout and stderr together
};

// The folder of the running test program (where the build puts every library
// and program).
inline std::string ProgramFolder()
{
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return ".";
    std::string path(buffer, static_cast<std::size_t>(n));
    return path.substr(0, path.find_last_of('/'));
}

// A started child: its process id and the read end of its output.
struct Child {
    pid_t pid = -1;
    int output = -1;
    std::string error;  // why it did not start
};

// Starts argv[0] (a path, or a name looked up on PATH) with the environment
// of this process, where extraEnv ("NAME=value") adds or replaces variables.
inline Child Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {})
{
    Child child;
    int pipeEnds[2];
    if (argv.empty() || ::pipe2(pipeEnds, O_CLOEXEC) != 0) return child;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        const std::string_view name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const std::string& extra : extraEnv) replaced = replaced || extra.starts_with(name);
        if (!replaced) env.push_back(*e);
    }
    for (const std::string& e : extraEnv) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    const int spawned = ::posix_spawnp(&child.pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        child.pid = -1;
        child.error = std::string("cannot start ") + argv[0] + ": " + std::strerror(spawned);
        return child;
    }
    child.output = pipeEnds[0];
    return child;
}

// Collects the child's output until it ends; kills it when it has not ended
// within the time limit.
inline Result Wait(Child& child, int timeoutSeconds)
{
    Result result;
    if (child.pid < 0) {
        result.output = child.error;
        return result;
    }
    result.started = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    bool open = true;
    int status = 0;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        if (open) {
            pollfd p{child.output, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 100))) > 0) {
                char buffer[4096];
                const ssize_t n = ::read(child.output, buffer, sizeof buffer);
                if (n > 0)
                    result.output.append(buffer, static_cast<std::size_t>(n));
                else
                    open = false;
            }
        } else {
            ::usleep(10000);
        }
        if (!open && ::waitpid(child.pid, &status, WNOHANG) == child.pid) {
            result.finished = true;
            break;
        }
    }
    ::close(child.output);
    child.output = -1;
    if (!result.finished) {
        ::kill(child.pid, SIGKILL);
        ::waitpid(child.pid, &status, 0);
    } else if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    }
    child.pid = -1;
    return result;
}

inline Result Run(const std::vector<std::string>& argv, int timeoutSeconds,
                  const std::vector<std::string>& extraEnv = {})
{
    Child child = Spawn(argv, extraEnv);
    return Wait(child, timeoutSeconds);
}

}  // namespace testchild

#pragma once
// Runs the rows of a table each in a child process of its own, so that a row
// that never ends fails the test instead of stalling the suite: every child
// not done at the time limit is killed and its row reported with the last
// step it began.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace lineartest {

// What a row's child came to: `finished` false when it was killed at the
// time limit, `crashed` when it ended by a signal of its own; `failures`
// holds what it reported as wrong (empty when it passed); `lastStep` the
// step it began last.
struct RowOutcome {
    bool finished = false;
    bool crashed = false;
    std::string failures;
    std::string lastStep;
};

// A row's body: calls step(name) before each part of its work and adds a
// line to failures for everything it finds wrong.
using RowBody = std::function<void(const std::function<void(const std::string&)>& step, std::string& failures)>;

// Starts every row at once and waits for all of them up to limitSeconds.
inline std::vector<RowOutcome> RunRowsInChildren(const std::vector<RowBody>& rows, int limitSeconds)
{
    struct Running {
        pid_t pid = -1;
        int output = -1;
        std::string text;
        bool open = false;
        int status = 0;
        bool ended = false;
    };
    std::vector<Running> running(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        int ends[2];
        if (::pipe(ends) != 0) continue;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ends[0]);
            const int out = ends[1];
            auto put = [out](const std::string& line) {
                const std::string text = line + "\n";
                (void)!::write(out, text.data(), text.size());
            };
            std::string failures;
            rows[i]([&](const std::string& name) { put("step " + name); }, failures);
            std::size_t at = 0;
            while (at < failures.size()) {
                std::size_t end = failures.find('\n', at);
                if (end == std::string::npos) end = failures.size();
                put("fail " + failures.substr(at, end - at));
                at = end + 1;
            }
            ::_exit(0);
        }
        ::close(ends[1]);
        if (pid < 0) {
            ::close(ends[0]);
            continue;
        }
        running[i].pid = pid;
        running[i].output = ends[0];
        running[i].open = true;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    for (;;) {
        std::vector<pollfd> fds;
        std::vector<std::size_t> owners;
        for (std::size_t i = 0; i < running.size(); ++i) {
            if (!running[i].open) continue;
            fds.push_back({running[i].output, POLLIN, 0});
            owners.push_back(i);
        }
        if (fds.empty()) break;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        if (::poll(fds.data(), fds.size(), static_cast<int>(std::min<long long>(left, 200))) <= 0) continue;
        for (std::size_t k = 0; k < fds.size(); ++k) {
            if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            Running& r = running[owners[k]];
            char buffer[4096];
            const ssize_t n = ::read(r.output, buffer, sizeof buffer);
            if (n > 0) {
                r.text.append(buffer, static_cast<std::size_t>(n));
            } else {
                r.open = false;
                ::close(r.output);
                r.output = -1;
                r.ended = ::waitpid(r.pid, &r.status, 0) == r.pid;
            }
        }
    }
    std::vector<RowOutcome> outcomes(rows.size());
    for (std::size_t i = 0; i < running.size(); ++i) {
        Running& r = running[i];
        if (r.open) {
            ::kill(r.pid, SIGKILL);
            ::waitpid(r.pid, &r.status, 0);
            ::close(r.output);
        }
        RowOutcome& o = outcomes[i];
        o.finished = r.ended && WIFEXITED(r.status);
        o.crashed = r.ended && WIFSIGNALED(r.status);
        std::size_t at = 0;
        while (at < r.text.size()) {
            std::size_t end = r.text.find('\n', at);
            if (end == std::string::npos) end = r.text.size();
            const std::string line = r.text.substr(at, end - at);
            if (line.rfind("step ", 0) == 0) o.lastStep = line.substr(5);
            if (line.rfind("fail ", 0) == 0) o.failures += line.substr(5) + "\n";
            at = end + 1;
        }
        if (r.pid < 0) o.failures = "the child process could not be started";
    }
    return outcomes;
}

}  // namespace lineartest

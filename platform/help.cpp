/*
 * Launches an external help viewer and remembers what was asked for. ShowHelpTopic builds the
 * argument, spawns the viewer if one is named and records the request whatever the outcome.
 * Viewers run on unattended; their process ids stay in a shared list until a later request or
 * WaitForHelpViewers reaps them. One mutex guards both lists.
 */
#include "platform/help.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/trace.h"

extern char** environ;

namespace platform {

namespace {

constexpr std::size_t kKeptRequests = 32;

struct HelpState {
    std::mutex mutex;
    std::deque<HelpRequest> requests;
    std::vector<pid_t> viewers;  // started and not yet reaped
};

HelpState& State()
{
    // Never freed, so help calls still work while static objects are being destroyed at exit.
    static HelpState* state = new HelpState;
    return *state;
}

// Reaps the viewers that have ended; the caller holds the state's lock.
void ReapLocked(HelpState& s)
{
    for (auto it = s.viewers.begin(); it != s.viewers.end();) {
        int status = 0;
        pid_t r = ::waitpid(*it, &status, WNOHANG);
        // A result of 0 means still running and keeps the entry. ECHILD means the process was
        // already reaped elsewhere, so waiting for it again would be pointless.
        if (r == *it || (r < 0 && errno == ECHILD))
            it = s.viewers.erase(it);
        else
            ++it;
    }
}

}  // namespace

bool ShowHelpTopic(const std::string& book, const std::string& topic)
{
    HelpRequest request;
    request.book = book;
    request.topic = topic;
    request.argument = book + "::/" + topic;
    if (const char* viewer = std::getenv("KORVEX_HELP_VIEWER")) request.viewer = viewer;

    HelpState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    ReapLocked(s);
    bool ok = true;
    if (request.viewer.empty()) {
        TraceFormat("help: %s (no viewer in KORVEX_HELP_VIEWER)", request.argument.c_str());
    } else {
        // An argument vector, never a shell: the topic is passed as it is.
        std::vector<char*> argv = {request.viewer.data(), request.argument.data(), nullptr};
        pid_t pid = 0;
        // Both spawn calls return the error number instead of setting errno, so rc is what gets
        // reported.
        int rc = request.viewer.find('/') == std::string::npos
                     ? ::posix_spawnp(&pid, request.viewer.c_str(), nullptr, nullptr, argv.data(), environ)
                     : ::posix_spawn(&pid, request.viewer.c_str(), nullptr, nullptr, argv.data(), environ);
        if (rc == 0) {
            request.started = true;
            s.viewers.push_back(pid);
        } else {
            ok = false;
            TraceFormat("help: cannot start %s: %s", request.viewer.c_str(), std::strerror(rc));
        }
    }
    // The argument vector points into the request's strings, so the request may be moved only now,
    // after the spawn.
    s.requests.push_back(std::move(request));
    while (s.requests.size() > kKeptRequests) s.requests.pop_front();
    return ok;
}

std::vector<HelpRequest> HelpRequests()
{
    HelpState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return std::vector<HelpRequest>(s.requests.begin(), s.requests.end());
}

void ClearHelpRequests()
{
    HelpState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.requests.clear();
}

bool WaitForHelpViewers(int timeoutMs)
{
    HelpState& s = State();
    // A negative time-out waits without limit, as the deadline is then never tested; 0 checks
    // once.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            ReapLocked(s);
            if (s.viewers.empty()) return true;
        }
        if (timeoutMs >= 0 && std::chrono::steady_clock::now() >= deadline) return false;
        // The lock is released before sleeping, so other threads can show topics meanwhile;
        // viewers they start are waited for too.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace platform

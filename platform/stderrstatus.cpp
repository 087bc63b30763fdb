#include "platform/stderrstatus.h"

#include <atomic>
#include <cstdio>

namespace platform {

namespace {
// Whether a status line stands on the terminal, under stderr's lock.
std::atomic<bool> statusShown{false};
}  // namespace

void ShowStderrStatus(const std::string& text)
{
    flockfile(stderr);
    std::fputs("\r\033[K", stderr);
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    statusShown.store(true);
    funlockfile(stderr);
}

void ClearStderrStatus()
{
    flockfile(stderr);
    ClearStderrStatusLocked();
    std::fflush(stderr);
    funlockfile(stderr);
}

void ClearStderrStatusLocked()
{
    if (statusShown.exchange(false)) std::fputs("\r\033[K", stderr);
}

}  // namespace platform

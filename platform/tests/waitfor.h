#pragma once

#include <chrono>
#include <thread>

namespace platform {

// Polls the condition until it holds; false when it has not after a minute,
// a bound far beyond any expected wait, on a loaded machine or under a
// sanitizer too, that only keeps a broken test from hanging.
template <typename Condition>
bool WaitFor(Condition condition)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace platform

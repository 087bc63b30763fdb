#pragma once

#include <chrono>
#include <thread>

namespace platform {

// Polls the condition until it holds; false when it has not after ten seconds,
// a bound far beyond any expected wait that only keeps a broken test from hanging.
template <typename Condition>
bool WaitFor(Condition condition)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace platform

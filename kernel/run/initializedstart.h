#pragma once
// What a successful initialisation left, so that a run that starts right
// after it can take it as its own start instead of running the start a
// second time (its start lists, counters, warnings and messages): it stands
// while no list has run since (every pass of a list counts), and the times,
// the method and its settings and the discrete systems' timing are those
// the initialisation had (warp mode only changes how the lists run).

#include <cstdint>
#include <string>
#include <vector>

class IntegrationMethod;
class Simulator;

struct InitializedStart {
    std::uint64_t listPasses = 0;
    double start = 0.0, finish = 0.0, time = 0.0;
    IntegrationMethod* method = nullptr;
    std::string methodSettings;
    int stepCount = 0, preInitialized = 0;
    std::vector<double> discreteTiming;

    // The present start of the simulator, in these terms.
    static InitializedStart Of(Simulator& s);
    bool operator==(const InitializedStart&) const = default;
};

#pragma once
// Puts the handed-over model aside (every system's lists, the registries
// and the run scalars) while a temporary model runs, and brings it back.

class Simulator;

class ModelCache {
public:
    explicit ModelCache(Simulator& simulator) : s(simulator) {}

    void Cache();
    void Restore();

private:
    Simulator& s;
};

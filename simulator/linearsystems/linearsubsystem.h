#pragma once
// LinearSubSystem: one named linear system of a linear-system model (a
// block of a control loop, a loop function, or the single system of the
// linear-system tool) with its frequency-response data.

#include <memory>
#include <string>

#include "linear/linearsystem.h"
#include "simulator/linearsystems/frequencyresponse.h"

class LinearSubSystem {
public:
    LinearSubSystem(std::string name, int rootLocusAllowed);
    const std::string& GetName() const { return name; }
    LinearSystem& System() { return *system; }
    int RootLocusAllowed() const { return rootLocusAllowed; }
    // The system becomes 1/1.
    void ResetToUnity();
    linearsystems::FrequencyResponse& Response() { return response; }

private:
    std::string name;
    std::unique_ptr<LinearSystem> system;
    int rootLocusAllowed;
    linearsystems::FrequencyResponse response;
};

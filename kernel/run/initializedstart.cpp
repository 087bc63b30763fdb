/*
 * Condenses the simulator into one plain value that the defaulted == can compare member by member:
 * two values taken at different moments are equal only where everything copied here agrees.
 */
#include "kernel/run/initializedstart.h"

#include <sstream>

#include "kernel/methods/integrationmethod.h"
#include "kernel/simulator.h"
#include "kernel/systems/discretesystem.h"

InitializedStart InitializedStart::Of(Simulator& s)
{
    InitializedStart k;
    k.listPasses = s.listPasses;
    k.start = s.startTime;
    k.finish = s.finishTime;
    k.time = s.time;
    k.method = s.integrationMethod;
    if (s.integrationMethod) {
        // The settings are kept as the text the method writes, since the pointer stays the same
        // when a setting of the same method object changes.
        std::ostringstream text;
        s.integrationMethod->WriteExperimentData(text);
        k.methodSettings = text.str();
    }
    k.stepCount = s.stepCount;
    k.preInitialized = s.preInitialized;
    for (int i = 0; i < s.discreteSystems.count; ++i) {
        const DiscreteSystem* d = s.discreteSystems[i];
        if (!d) {
            // One -1.0 holds the place of an empty slot, where a present system adds twelve
            // values: an empty slot and one system give 13.
            k.discreteTiming.push_back(-1.0);
            continue;
        }
        k.discreteTiming.insert(k.discreteTiming.end(),
                                {d->sampleTime, d->initialSampleTimeDelay, d->fixedSampleTimeDelay,
                                 d->variableTimeDelayMin, d->variableTimeDelayMax, d->variableTimeDelayMean,
                                 d->variableTimeDelayDeviation, static_cast<double>(d->useVariableTimeDelay),
                                 static_cast<double>(d->uniformTimeDelay), static_cast<double>(d->useGlobalTime),
                                 d->holdTimeDelay, static_cast<double>(d->triggered)});
    }
    return k;
}

#include "kernel/events/eventfiring.h"

#include "kernel/events/eventinstructions.h"
#include "kernel/instruction.h"
#include "kernel/simulator.h"
#include "kernel/systems/continuoussystem.h"
#include "kernel/systems/discretesystem.h"

int EventFiring::FirePending()
{
    int result = -1;
    for (int i = 0; i < s.stateEvents.count; ++i) {
        auto* e = static_cast<rstInstruction*>(s.stateEvents[i]);
        if (!e->fireRequested) continue;
        e->Fire();
        result = 0;
    }
    for (int i = 0; i < s.timeEvents.count; ++i) {
        auto* e = static_cast<timeEventInstruction*>(s.timeEvents[i]);
        if (!e->pending) continue;
        e->Fire();
        if (result == -1) result = 1;
    }
    for (int i = 0; i < s.sampledSystems.count; ++i) s.sampledSystems[i]->SampleHit();
    // A triggered system samples at the firing that follows its trigger.
    for (int i = 0; i < s.discreteSystems.count; ++i) {
        DiscreteSystem* system = s.discreteSystems[i];
        if (system && system->triggered && system->triggerPending) system->SampleHit();
    }
    if (s.pendingResets.count > 0) {
        for (int i = 0; i < s.pendingResets.count; ++i)
            static_cast<resintInstruction*>(s.pendingResets[i])->PerformReset();
        s.pendingResets.RemoveAll();
        s.pendingResets.growBy = 1;
        // The reset cells are the model's; with S-function segments the
        // kernel vectors take them over, so that the method starts from them.
        s.continuousSystem->RatesFromSegments();
        result = 0;
    }
    return result;
}
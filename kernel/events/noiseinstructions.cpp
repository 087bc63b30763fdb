/*
 * Writes noise to the cell p, scaled by the cell q. The ran and gauss kinds draw from a generator
 * inside the instruction, which Reseed restarts, while ran2 draws from platform::rand. All three
 * pass their draw through HoldValue, where heldValue and drawNext decide between a new number and
 * the last one.
 */
#include "kernel/events/noiseinstructions.h"

#include "kernel/instructiontable.h"
#include "kernel/simulator.h"
#include "platform/crand.h"

namespace {

// A value drawn on a major-step evaluation is used once; one drawn on an
// intermediate evaluation is held until the next major-step evaluation,
// which still returns it and arms the next draw.
template <class Draw>
double HoldValue(const Simulator* s, double& heldValue, int& drawNext, Draw draw)
{
    // Starting with drawNext at 1, the evaluations major, intermediate, intermediate, major, major
    // give A, B, B, B, C.
    if (drawNext) {
        heldValue = draw();
        drawNext = s->majorStep ? 1 : 0;
        return heldValue;
    }
    if (s->majorStep) drawNext = 1;
    return heldValue;
}

}  // namespace

ranInstruction::ranInstruction(int index, double* p, double* q, double* r, Simulator* simulator)
    : Instruction(index, p, q, r), simulator(simulator)
{
    generator.lastOutput = 0;
    if (simulator) {
        simulator->RegisterRandomInstruction(this);
        simulator->majorStepsRequired = 1;
    }
    ranInstruction::Reseed();
}

void ranInstruction::Reseed()
{
    if (simulator) simulator->SeedRandomGenerator(0);
    // A cell of 7 or -7 gives the state -7; 0.5 truncates to 0 and stays 0, without falling back
    // to rand.
    int seed = (r && *r != 0.0) ? TruncateToInt(*r) : -platform::rand();
    if (seed > 0) seed = -seed;
    generator.state = seed;
    // Forces a draw, so a value held from the old sequence is not returned.
    drawNext = 1;
}

template <class Draw>
double ranInstruction::Hold(Draw draw)
{
    return HoldValue(simulator, heldValue, drawNext, draw);
}

int ranInstruction::Execute()
{
    if (simulator->steadyStateAnalysis) {
        *p = 0.0;
        return index + 1;
    }
    *p = Hold([this] { return (generator.Uniform() - 0.5) * *q * 2.0; });
    return index + 1;
}

gaussInstruction::gaussInstruction(int index, double* p, double* q, double* r, Simulator* simulator)
    : ranInstruction(index, p, q, r, simulator)
{
    // During base construction the override of Reseed does not run, so the spare is cleared here
    // too.
    generator.haveSpare = 0;
}

void gaussInstruction::Reseed()
{
    generator.haveSpare = 0;
    ranInstruction::Reseed();
}

int gaussInstruction::Execute()
{
    if (simulator->steadyStateAnalysis) {
        *p = 0.0;
        return index + 1;
    }
    *p = Hold([this] { return generator.Deviate() * *q; });
    return index + 1;
}

ran2Instruction::ran2Instruction(int index, double* p, double* q, double* r, Simulator* simulator)
    : Instruction(index, p, q, r), simulator(simulator)
{
    if (simulator) simulator->majorStepsRequired = 1;
}

int ran2Instruction::Execute()
{
    Simulator* s = simulator;
    if (s->steadyStateAnalysis) {
        *p = 0.0;
        return index + 1;
    }
    // Repeated at each evaluation while initializing; without r the argument is 0.
    if (s->initializing) s->SeedRandomGenerator(r ? TruncateToInt(*r) : 0);
    *p = HoldValue(s, heldValue, drawNext, [this] {
        // With u = 0.75 and q = 3 the result is 1.5.
        const double u = platform::rand() * (1.0 / platform::kRandMax);
        return (u - 0.5) * *q * 2.0;
    });
    return index + 1;
}

const InstructionTableRow noiseInstructionRows[] = {
    {"ran", MakeInstruction<ranInstruction>},
    {"gauss", MakeInstruction<gaussInstruction>},
    {"ran2", MakeInstruction<ran2Instruction>},
    {nullptr, nullptr},
};

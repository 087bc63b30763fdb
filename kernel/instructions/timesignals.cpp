// Time signals, run control and messages: instructions that read the
// Simulator's clock and step kind, stop the run or show messages.

#include "kernel/instructions/timesignals.h"

#include <cmath>
#include <string>

#include "kernel/instructiontable.h"
#include "kernel/simulator.h"
#include "kernel/systems/continuoussystem.h"
#include "platform/cnumbers.h"

namespace {

class SimulatorInstruction : public Instruction {
public:
    SimulatorInstruction(int index, double* p, double* q, double* r, Simulator* simulator)
        : Instruction(index, p, q, r), simulator(simulator)
    {
    }

    Simulator* simulator;
};

}  // namespace

class timInstruction : public SimulatorInstruction {
public:
    using SimulatorInstruction::SimulatorInstruction;
    int Execute() override
    {
        *p = simulator->time;
        return index + 1;
    }
};

// A ramp of slope 1 from time q.
class rmpInstruction : public SimulatorInstruction {
public:
    using SimulatorInstruction::SimulatorInstruction;
    int Execute() override
    {
        double t = simulator->time;
        *p = t >= *q ? t - *q : 0.0;
        return index + 1;
    }
};

// A unit step at time q.
class stpInstruction : public SimulatorInstruction {
public:
    using SimulatorInstruction::SimulatorInstruction;
    int Execute() override
    {
        *p = simulator->time >= *q ? 1.0 : 0.0;
        return index + 1;
    }
};

class majorInstruction : public SimulatorInstruction {
public:
    using SimulatorInstruction::SimulatorInstruction;
    int Execute() override
    {
        *p = simulator->majorStep ? 1.0 : 0.0;
        return index + 1;
    }
};

// Stops the run on a major-step evaluation with its messages (p the text,
// q where the stop is). On an intermediate evaluation the pass simply goes
// on: ending it there would leave the rates after the "stop" stale in that
// stage of the step, and the next major evaluation stops the run anyway.
class stopInstruction : public SimulatorInstruction {
public:
    using SimulatorInstruction::SimulatorInstruction;
    int Execute() override
    {
        if (!simulator->majorStep) return index + 1;
        const char* message = NameOperand(p);
        if (const char* where = NameOperand(q)) {
            std::string text = platform::StringFormatC("Stop Simulation Reached in \"%s\"", where);
            Simulator::ShowMessage(text.c_str());
        } else {
            // The colon announces the message; without one it would dangle.
            Simulator::ShowMessage(message ? "Stop Simulation Reached:" : "Stop Simulation Reached");
        }
        if (message) Simulator::ShowMessage(message);
        simulator->stopRequested = 1;
        return 0;
    }
};

// Shows its warning (p the text, r where it is) once per run, or on every
// major-step evaluation while its condition q is 0.0 (or NaN).
class warnInstruction : public SimulatorInstruction {
public:
    using SimulatorInstruction::SimulatorInstruction;
    int Execute() override
    {
        // Once per run: the start may evaluate the lists more than once
        // (after the sample of a discrete system, the constraints' start).
        if (simulator->initializing) {
            const unsigned run = simulator->continuousSystem ? simulator->continuousSystem->runSerial : 0;
            if (!starting || run != warnedRun) warned = 0;
            starting = 1;
            warnedRun = run;
        } else {
            starting = 0;
        }
        if (!simulator->majorStep) return index + 1;
        bool repeat = q && !IsTrue(*q);
        if (!warned || repeat) {
            if (const char* where = NameOperand(r)) {
                std::string text = platform::StringFormatC("Warning in \"%s\"", where);
                Simulator::ShowMessage(text.c_str());
            } else {
                Simulator::ShowMessage("Warning:");
            }
            if (const char* message = NameOperand(p)) Simulator::ShowMessage(message);
        }
        warned = 1;
        return index + 1;
    }

    int warned = 0;
    int starting = 0;        // the last evaluation was one of a run's start
    unsigned warnedRun = 0;  // the run of that start
};

// ---- Created by the continuous system ----

sstmInitInstruction::sstmInitInstruction(int index, Simulator* simulator, double* savedTime)
    : Instruction(index, nullptr, nullptr, nullptr), simulator(simulator), savedTime(savedTime)
{
}

int sstmInitInstruction::Execute()
{
    if (simulator->steadyStateAnalysis) {
        *savedTime = simulator->time;
        simulator->time = simulator->startTime;
    }
    return index + 1;
}

sstmExitInstruction::sstmExitInstruction(int index, Simulator* simulator, double* savedTime)
    : Instruction(index, nullptr, nullptr, nullptr), simulator(simulator), savedTime(savedTime)
{
}

int sstmExitInstruction::Execute()
{
    if (simulator->steadyStateAnalysis) simulator->time = *savedTime;
    return index + 1;
}

ssAnalyzeInstruction::ssAnalyzeInstruction(int index, Simulator* simulator)
    : Instruction(index, nullptr, nullptr, nullptr), simulator(simulator)
{
}

int ssAnalyzeInstruction::Execute()
{
    if (simulator->steadyStateAnalysis && simulator->majorStep) simulator->AnalyzeSteadyState();
    return index + 1;
}

namespace {

// "end" holds its Simulator, unlike the sentinels of the same class.
Instruction* MakeEnd(int index, double*, double*, double*, Simulator* simulator)
{
    return new (std::nothrow) endInstruction(simulator, index);
}

}  // namespace

const InstructionTableRow timeSignalInstructionRows[] = {
    {"tim", MakeInstruction<timInstruction>},     {"rmp", MakeInstruction<rmpInstruction>},
    {"stp", MakeInstruction<stpInstruction>},     {"major", MakeInstruction<majorInstruction>},
    {"end", MakeEnd},                             {"stop", MakeInstruction<stopInstruction>},
    {"warn", MakeInstruction<warnInstruction>},   {nullptr, nullptr},
};

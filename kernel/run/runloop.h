#pragma once
// The step of the run loop: one output step (events left from the last
// call, one method step, or the steps up to the next point of the output
// grid), with event location and firing in between, and the method step
// itself with the end of the run at the finish time or a stop.

#include <string>

class Simulator;

class RunLoop {
public:
    explicit RunLoop(Simulator& simulator) : s(simulator) {}

    // 1 to go on, 0 when the run ended or failed.
    int OneSimulationStep();
    // One step of the method between the input and the output list.
    int OneNormalSimulationStep();
    // Whether the time reached the finish time, or falls short of it by no
    // more than a millionth of the last step.
    int FinishTimeReached();
    void AddTimeToFinishTime(double extra);

private:
    // OneSimulationStep but for the end of a run whose evaluation failed.
    int OneOutputStep();
    int FireEventsAndReInitialize();
    // Fires what is due, and once more when the firing requested a reset.
    void FireEvents();
    int NormalStep();
    // The method's step. A step that met an algebraic loop it could not
    // close leaves the run where it began: the last point the run reached.
    void MethodStep();
    // After a step that went well: places a detected event's crossing, then
    // remembers the state the next step starts from.
    void LocateAndRemember();
    // After a step of the run and its events (`withEvents`: the step met
    // some): 0 (the run ended with an error) where rounding can no longer
    // tell the events' times apart; a rate that chatters is warned of once
    // (chatterwatch.h), and the run goes on.
    int KeepsProgressing(bool withEvents);
    // "Simulation error: the run makes no progress at time ...: why".
    std::string NoProgressMessage(const std::string& why) const;
    // Ends the run with that error; 0.
    int EndWithoutProgress(const std::string& why);
    // ChoosesItsSteps of the run's method, asked once per method.
    bool MethodChoosesItsSteps();

    Simulator& s;
};

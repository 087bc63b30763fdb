#pragma once
// The Simulator's services to the instruction families that keep state of
// their own: state events reset for a run, the delay updates appended to
// the output list, delays and time delays sampled, noise reseeded, and
// what all of them keep remembered and restored with the run's state.

class Simulator;

class StatefulInstructions {
public:
    explicit StatefulInstructions(Simulator& simulator) : s(simulator) {}

    void ResetStateEvents();
    // Appends the update instructions the delays asked for; 1 when the
    // output list changed.
    int AppendUpdateInstructions();
    void UpdateDelays();
    void UpdateTimeDelays();
    void ReseedNoise();
    void Remember();
    void Restore();

private:
    Simulator& s;
};

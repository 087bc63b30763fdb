#pragma once
// RunRecorder: a consumer of a run's output points. The run loop hands every
// output point to the model's recorders in the order they were added (the
// plot manager's recorded variables, then the data file being written, then
// any added later) and tells them when a run ends. Both calls come from the
// model thread under the simulation lock; what a recorder throws is written
// to the message log and the others still record.

class RunRecorder {
public:
    virtual ~RunRecorder() = default;
    // One output point: the model's cells hold its values.
    virtual void RecordPoint() = 0;
    // The run has ended (finished, stopped or interrupted); a continued run
    // records into the same run again.
    virtual void EndRun() {}
};

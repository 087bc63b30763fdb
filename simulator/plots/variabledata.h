#pragma once
// VariableData: the recorded results of one variable, one sample array per
// run, the newest run first; and VariableDataList, the recorded variables of
// a plot manager, shared by name with a reference count.
//
// Minimum and maximum ignore samples that are not a number, so one NaN does
// not spoil the range of a whole run. They are brought up to date when asked
// for (or before the newest run changes): recording only appends, so the
// range costs nothing per output point, and folding the new samples in the
// order they came gives the very values an update per sample would.
//
// The list records one output point through a plan made once: the live cell
// and newest run of every entry that records each point. Any change to an
// entry's binding or runs drops the plan; the next point makes a new one.
// It finds entries by name through a map of the first entry of each name,
// rebuilt after an entry was deleted or renamed, so that acquiring the
// thousands of variables of a large model is not quadratic.
//
// A listener follows the newest runs as they are recorded, so that their
// samples can be used while they are still in the cache: after each point
// it hears up to which row every newest run is final, and it hears of any
// change to them that is not an append.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "simulator/export.h"
#include "simulator/model/nameslots.h"
#include "simulator/plots/samplearray.h"

class VariableDataList;

class KVX_SIMULATOR_CLASS VariableData {
public:
    VariableData(const char* name, double* live);
    virtual ~VariableData();
    VariableData(const VariableData&) = delete;
    VariableData& operator=(const VariableData&) = delete;

    virtual void Record(double value);
    virtual void RecordLive();
    virtual void RecordBlock(const double* values, int n);
    virtual void Bind(double* live, int recordOnce);
    // Takes over a column read from a data file when the name matches.
    virtual int Load(const char* name, SampleArray& samples);

    const char* GetName() const;
    void SetName(const char* text);
    const char* GetUnitText() const;
    void SetUnitText(const char* text);
    double* GetLive() const { return live; }
    int GetRecordOnce() const { return recordOnce; }

    void NewRun();
    // Takes back the newest run while it holds no sample (a new run whose
    // set-up was stopped): the runs and the range are as before its NewRun.
    // 0 when the newest run holds samples or there is none.
    int TakeBackNewRun();
    int GetRunCount() const;
    // Run n (0 = newest), null past the last run.
    SampleArray* GetRun(int n) const;
    void ClearLastRun();
    void ClearPreviousRuns();
    void ClearAllRuns();
    void ClearCurrentRun();
    void HalveCurrentRun();
    void RecomputeMinMax();
    // A negative factor swaps minimum and maximum, so the range stays ordered.
    void Scale(double factor);
    // Resamples run 0 (exactly n values) at the positions, which are clamped
    // to [0, n - 1]; 0 when run 0 does not hold n values.
    int AddResampled(int n, const std::vector<double>& positions, int asNewRun);
    void SwapRuns(int i, int j);
    // 1 when any run holds a value.
    int GetMinimum(double& out) const;
    int GetMaximum(double& out) const;
    int MinMaxValid() const;

    int referenceCount = 1;

private:
    friend class VariableDataList;

    void Include(double value) const;
    // Folds the samples of run 0 appended since the last fold into the range.
    void CatchUpMinMax() const;
    // The list's recording plan no longer holds.
    void Changed();

    std::string name;
    std::string unitText;
    double* live = nullptr;
    mutable int minMaxValid = 0;
    mutable double minimum = 0.0;
    mutable double maximum = 0.0;
    mutable int foldedSamples = 0;  // samples of run 0 in the range
    std::vector<SampleArray*> runs;  // run 0 is the newest; owned
    int recordOnce = 0;
    VariableDataList* owner = nullptr;  // the list that made it, if any
};

class KVX_SIMULATOR_CLASS VariableDataList {
public:
    VariableDataList() = default;
    ~VariableDataList();
    VariableDataList(const VariableDataList&) = delete;
    VariableDataList& operator=(const VariableDataList&) = delete;

    // The entry of that name with one more reference (rebound when a live
    // cell is given), or a new entry.
    VariableData* Acquire(const char* name, double* live);
    VariableData* Find(const char* name) const;
    // Room for `count` entries in all, so that acquiring that many names one
    // by one moves no entry and grows no look-up table.
    void Reserve(int count);
    // 0 when no entry has the name; the entry is deleted at reference 0.
    int Release(const char* name);
    int ReadData(const char* name, SampleArray& column);

    int GetSize() const;
    VariableData* GetAt(int i) const;
    void DeleteAll();

    // One output point: every entry records the value of its live cell. 0
    // when a newest run recording every point cannot grow: the point is
    // then taken back from the others, so each holds whole rows, and the
    // caller reports it.
    int RecordLive();
    // The newest runs of the entries that record every point, still empty,
    // are given room for `points` samples at once, side by side; nothing
    // changes for fewer than `points` or where that room cannot be had.
    // stopAsked, when given, is asked at the first entry and every
    // kEntriesPerStopLook-th of each pass over them: a true answer ends the
    // sizing and returns false, some of the runs given room and others not
    // (the caller takes the new runs back: PlotManager::CreateNewRun).
    bool SizeNewRuns(int points, const std::function<bool()>& stopAsked = nullptr);
    static constexpr int kEntriesPerStopLook = 4096;

    // Told on the recording thread (RecordLive's, or whichever changes the
    // runs); it must not change the list.
    class Listener {
    public:
        virtual ~Listener() = default;
        // After an output point: no newest run takes a sample at a row
        // below `settledRows` any more, so its samples (or their absence)
        // there are final until RunsChanged.
        virtual void PointRecorded(int settledRows) = 0;
        // A newest run changed otherwise than by appending (a new run, a
        // rebinding, a run cleared, halved, scaled or replaced).
        virtual void RunsChanged() = 0;
    };
    // One listener at most; null for none. It must outlive its time here.
    void SetListener(Listener* listener) { listener_ = listener; }

private:
    friend class VariableData;

    // A live cell and the newest run that takes its value at every point.
    struct RecordSlot {
        const double* live;
        SampleArray* run;
    };
    void MakePlan();
    void MakeNameMap() const;
    // The first entry of the name, or null; hash is NameSlots::Hash(name).
    VariableData* FindHashed(std::string_view name, std::uint32_t hash) const;
    // The rows below which every newest run is final.
    int SettledRows();

    std::vector<VariableData*> entries;
    // The first entry of each name (1 + its place in entries), the names
    // read from the entries themselves.
    mutable NameSlots byName;
    mutable bool byNameValid = true;
    std::vector<RecordSlot> plan;
    // Entries recorded through RecordLive itself: those recorded once.
    std::vector<VariableData*> recordedOnce;
    bool planValid = false;
    Listener* listener_ = nullptr;
    // The fewest samples of a newest run in the plan, counted on from the
    // plan's making: each point appends one to every one of them.
    int planRows = 0;
    bool planRowsValid = false;
};

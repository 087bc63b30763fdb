#pragma once
// SampleArray: the samples of one run of one recorded variable, oldest
// first. A run appends one sample per output step and may hold hundreds of
// thousands, so the array grows in large steps.
//
// Appending is inline: the recorder calls it for every variable at every
// output point. The capacity follows the growth steps, but the buffer behind
// it comes with the first sample and starts small, on the heap, doubling
// there while the run is short; past that a run gets a slot of address
// space that is paged in as it is written, so it never moves again, and
// freed slots go back to a shared pool so the next run records into memory
// that is already paged in (samplestorage.h).

#include <cstddef>

#include "simulator/export.h"

class KVX_SIMULATOR_CLASS SampleArray {
public:
    static constexpr int kInitialCapacity = 32768;
    static constexpr int kGrowBy = 32768;

    SampleArray();
    ~SampleArray();
    SampleArray(const SampleArray&) = delete;
    SampleArray& operator=(const SampleArray&) = delete;

    // Appends one sample; 0 when the storage cannot grow (the sample is lost
    // and the failure is reported once per array).
    int Add(double value) { return Append(value, true); }
    // As Add, but a failure is told by the result alone: a run's recorder
    // ends the run rather than go on losing samples.
    int TryAdd(double value) { return Append(value, false); }
    // Takes the newest sample back (a point the other arrays could not take).
    void DropLast()
    {
        if (count > 0) --count;
    }
    int AddValue(const double& value) { return Add(value); }
    // Keeps only the newer half (count / 2, rounded down).
    void KeepNewerHalf();
    // The smallest and largest sample that is a number; 0 when there is none.
    int GetMinMax(double& minimum, double& maximum) const;
    // Takes over the other array's storage, count and capacity; the other is
    // left without storage.
    void TakeOver(SampleArray& other);
    // An empty array records into `buffer` (of samplestorage, `reserved`
    // bytes) instead of its own storage; the capacity still follows the
    // growth steps. 0 (the buffer untouched) when the array is not empty.
    int RecordInto(double* buffer, std::size_t reserved);

    int GetSize() const { return count; }
    int GetCapacity() const { return capacity; }
    const double* GetData() const { return samples; }
    double operator[](int i) const { return samples[i]; }

private:
    int Append(double value, bool report)
    {
        if (count >= fastLimit) return GrowAndAdd(value, report);
        samples[count++] = value;
        // The recorder appends to hundreds of arrays per output point: asking
        // for the next cache line early lets it arrive while the model steps.
        __builtin_prefetch(samples + count + 8, 1);
        return 1;
    }
    int GrowAndAdd(double value, bool report);
    void ReportGrowthFailure();
    void FreeStorage();
    void SetLimit();

    // What an append reads and writes comes first, in one 16-byte block.
    double* samples = nullptr;
    int count = 0;
    int fastLimit = 0;  // appends below this need neither more capacity nor a larger buffer
    int capacity = 0;
    int growBy = kGrowBy;
    int owned = 1;
    bool growthFailureReported = false;
    std::size_t reserved = 0;  // bytes behind samples
};

#pragma once
// SampleArray: the samples of one run of one recorded variable, oldest
// first. A run appends one sample per output step and may hold hundreds of
// thousands, so the array grows in large steps.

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
    int Add(double value);
    int AddValue(const double& value) { return Add(value); }
    // Keeps only the newer half (count / 2, rounded down).
    void KeepNewerHalf();
    // The smallest and largest sample that is a number; 0 when there is none.
    int GetMinMax(double& minimum, double& maximum) const;
    // Takes over the other array's storage, count and capacity; the other is
    // left without storage.
    void TakeOver(SampleArray& other);

    int GetSize() const { return count; }
    int GetCapacity() const { return capacity; }
    const double* GetData() const { return samples; }
    double operator[](int i) const { return samples[i]; }

private:
    double* samples = nullptr;  // capacity + 1 doubles
    int capacity = 0;
    int count = 0;
    int growBy = kGrowBy;
    int owned = 1;
    bool growthFailureReported = false;
};

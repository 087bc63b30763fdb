#include "simulator/plots/samplearray.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/messagebox.h"

SampleArray::SampleArray()
{
    samples = static_cast<double*>(std::malloc(sizeof(double) * (kInitialCapacity + 1)));
    capacity = samples ? kInitialCapacity : 0;
}

SampleArray::~SampleArray()
{
    if (owned) std::free(samples);
}

int SampleArray::Add(double value)
{
    if (count >= capacity) {
        const long long newCapacity = static_cast<long long>(capacity) + growBy;
        void* grown = newCapacity < 0x7fffffffLL
                          ? std::realloc(samples, sizeof(double) * static_cast<std::size_t>(newCapacity + 1))
                          : nullptr;
        if (!grown) {
            // One box per array: a box per lost sample would stall the run
            // behind a stack of them.
            if (!growthFailureReported) {
                growthFailureReported = true;
                platform::MessageBox("Exception Raised: Unknown exception", "Adding Data Error",
                                     platform::MB_OK | platform::MB_ICONWARNING);
            }
            return 0;
        }
        samples = static_cast<double*>(grown);
        capacity = static_cast<int>(newCapacity);
        owned = 1;
    }
    samples[count++] = value;
    return 1;
}

void SampleArray::KeepNewerHalf()
{
    if (count == 0) return;
    const int h = count / 2;
    auto* kept = static_cast<double*>(std::malloc(sizeof(double) * (h + 1)));
    if (!kept) return;
    if (h) std::memcpy(kept, samples + (count - h), sizeof(double) * h);
    if (owned) std::free(samples);
    samples = kept;
    owned = 1;
    count = h;
    capacity = h;
}

int SampleArray::GetMinMax(double& minimum, double& maximum) const
{
    bool any = false;
    for (int i = 0; i < count; ++i) {
        const double v = samples[i];
        if (std::isnan(v)) continue;
        if (!any) {
            minimum = maximum = v;
            any = true;
        } else {
            if (v < minimum) minimum = v;
            if (v > maximum) maximum = v;
        }
    }
    return any ? 1 : 0;
}

void SampleArray::TakeOver(SampleArray& other)
{
    if (&other == this) return;
    if (owned) std::free(samples);
    samples = other.samples;
    count = other.count;
    capacity = other.capacity;
    owned = 1;
    other.samples = nullptr;
    other.count = 0;
    other.capacity = 0;
}

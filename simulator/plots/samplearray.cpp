/*
 * Keeps a run's samples in a growing buffer obtained from samplestorage. Two limits apply: the
 * capacity, which rises in fixed steps, and the room in the buffer, which may be far smaller. The
 * inline append compares count with the lower of the two, fastLimit, and calls GrowAndAdd when it
 * is reached. Whatever changes the capacity or the buffer must therefore call SetLimit afterwards.
 */
#include "simulator/plots/samplearray.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/messagebox.h"
#include "simulator/plots/samplestorage.h"

namespace {

// The first buffer of a run, taken with its first sample: a model of a
// million recorded variables costs little before its rows, and small runs
// double on the heap.
constexpr long long kFirstRoom = 16;

std::size_t BytesFor(long long doubles) { return sizeof(double) * static_cast<std::size_t>(doubles); }

}  // namespace

// No buffer is taken yet, so the limit is 0 and the first append goes through GrowAndAdd.
SampleArray::SampleArray() : capacity(kInitialCapacity) { SetLimit(); }

SampleArray::~SampleArray() { FreeStorage(); }

void SampleArray::SetLimit()
{
    const std::size_t room = reserved / sizeof(double);
    fastLimit = static_cast<int>(std::min<std::size_t>(room, static_cast<std::size_t>(capacity)));
}

void SampleArray::FreeStorage()
{
    // The count tells the storage how much was written, so callers must change it only after this
    // call. They also have to renew the limit, which still describes the old buffer.
    if (owned) samplestorage::Free(samples, reserved, BytesFor(count));
    samples = nullptr;
    reserved = 0;
}

void SampleArray::ReportGrowthFailure()
{
    // One box per array: a box per lost sample would stall the run behind a
    // stack of them.
    if (growthFailureReported) return;
    growthFailureReported = true;
    platform::MessageBox("Exception Raised: Unknown exception", "Adding Data Error",
                         platform::MB_OK | platform::MB_ICONWARNING);
}

// The new capacity stays in a local until the storage has been obtained, so a failure leaves the
// samples, count and capacity as they were.
int SampleArray::GrowAndAdd(double value, bool report)
{
    long long newCapacity = capacity;
    if (count >= capacity) {
        newCapacity += growBy;
        if (newCapacity >= 0x7fffffffLL) {
            if (report) ReportGrowthFailure();
            return 0;
        }
    }
    if (static_cast<std::size_t>(count) >= reserved / sizeof(double)) {
        // Doubling while small, then a growth step's worth at a time; the
        // storage remaps large buffers without copying.
        const long long room = static_cast<long long>(reserved / sizeof(double));
        // A full buffer of 16 samples grows to 32. Near the capacity the growth is held to one
        // sample more than the new capacity.
        const long long wanted = std::min(std::max(2 * room, kFirstRoom), newCapacity + 1);
        const std::size_t bytes = BytesFor(std::max(wanted, count + 1LL));
        double* grown = samples ? samplestorage::Enlarge(samples, reserved, bytes, BytesFor(count))
                                : samplestorage::Allocate(bytes, reserved);
        if (!grown) {
            if (report) ReportGrowthFailure();
            return 0;
        }
        samples = grown;
        owned = 1;
    }
    capacity = static_cast<int>(newCapacity);
    SetLimit();
    samples[count++] = value;
    return 1;
}

void SampleArray::KeepNewerHalf()
{
    if (count == 0) return;
    const int h = count / 2;
    std::size_t keptReserved = 0;
    // One sample of extra room, so that a count of 1, which keeps nothing, still asks for a real
    // buffer. If none is to be had, all samples stay.
    double* kept = samplestorage::Allocate(BytesFor(h + 1), keptReserved);
    if (!kept) return;
    // Copied before the old buffer is freed; of 5 samples the last 2 are kept.
    if (h) std::memcpy(kept, samples + (count - h), BytesFor(h));
    FreeStorage();
    samples = kept;
    reserved = keptReserved;
    owned = 1;
    count = h;
    capacity = h;
    SetLimit();
}

// Both results are left untouched when it returns 0; infinities count as numbers here.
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

int SampleArray::RecordInto(double* buffer, std::size_t bytes)
{
    if (count != 0 || !buffer) return 0;
    FreeStorage();
    samples = buffer;
    reserved = bytes;
    // The array now owns the buffer and gives it back through FreeStorage.
    owned = 1;
    // An array emptied by TakeOver has capacity 0 and gets a normal one again.
    if (capacity == 0) capacity = kInitialCapacity;
    SetLimit();
    return 1;
}

void SampleArray::TakeOver(SampleArray& other)
{
    // Taking over from itself would free the very samples it is to keep.
    if (&other == this) return;
    FreeStorage();
    samples = other.samples;
    reserved = other.reserved;
    count = other.count;
    capacity = other.capacity;
    owned = 1;
    other.samples = nullptr;
    other.reserved = 0;
    other.count = 0;
    other.capacity = 0;
    SetLimit();
    other.SetLimit();
}

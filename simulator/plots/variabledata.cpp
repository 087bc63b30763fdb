/*
 * Keeps the recorded runs of named variables with their value range, and the list that records a
 * row of samples across them. Run 0 is the newest and takes the samples. The range is updated
 * lazily: foldedSamples counts the samples of run 0 already included, and the getters include the
 * rest first. The list records through a plan of raw pointers to live cells and newest runs, so
 * replacing either calls Changed, which makes RecordLive build a new plan. Names are looked up in
 * a map of entry positions, rebuilt on demand after a rename or a deletion.
 */
#include "simulator/plots/variabledata.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "simulator/plots/samplestorage.h"

VariableData::VariableData(const char* n, double* cell) : name(n ? n : ""), live(cell) {}

// The name map refers to entries by position and reads their names, so it must not be used again
// once one of them is gone.
VariableData::~VariableData()
{
    ClearAllRuns();
    Changed();
    if (owner) owner->byNameValid = false;
}

// The plan points straight at runs and cells, so it has to be dropped before the list records
// again. An entry without a list has nothing to notify.
void VariableData::Changed()
{
    if (!owner) return;
    owner->planValid = false;
    if (owner->listener_) owner->listener_->RunsChanged();
}

const char* VariableData::GetName() const { return name.c_str(); }
void VariableData::SetName(const char* text)
{
    name = text ? text : "";
    if (owner) owner->byNameValid = false;
}
const char* VariableData::GetUnitText() const { return unitText.c_str(); }
void VariableData::SetUnitText(const char* text) { unitText = text ? text : ""; }

// The first number sets both ends, since starting from 0.0 would pull 0 into a range such as 5 to
// 7. NaN leaves the range as it is.
void VariableData::Include(double value) const
{
    if (std::isnan(value)) return;
    if (!minMaxValid) {
        minimum = maximum = value;
        minMaxValid = 1;
        return;
    }
    if (value > maximum) maximum = value;
    if (value < minimum) minimum = value;
}

// Includes just the samples added since the last call, so reading the range during a recording
// does not scan the whole run again.
void VariableData::CatchUpMinMax() const
{
    if (runs.empty()) return;
    const SampleArray& run = *runs[0];
    const int n = run.GetSize();
    const double* data = run.GetData();
    for (int i = std::min(foldedSamples, n); i < n; ++i) Include(data[i]);
    foldedSamples = n;
}

void VariableData::Record(double value)
{
    if (runs.empty()) return;
    // Offered NaN, NaN, 5, 6 after a clear, the run takes three samples: the 5 makes the range
    // valid and the 6 is refused.
    if (recordOnce) {
        // Recorded only while the range is not valid: it must be current.
        CatchUpMinMax();
        if (minMaxValid) return;
        runs[0]->Add(value);
        CatchUpMinMax();
        return;
    }
    runs[0]->Add(value);
}

void VariableData::RecordLive()
{
    if (live) Record(*live);
}

// The range is not touched here; the next CatchUpMinMax includes the block.
void VariableData::RecordBlock(const double* values, int n)
{
    if (runs.empty() || !values) return;
    for (int i = 0; i < n; ++i) runs[0]->Add(values[i]);
}

void VariableData::Bind(double* cell, int once)
{
    live = cell;
    recordOnce = once;
    Changed();
}

int VariableData::Load(const char* n, SampleArray& samples)
{
    if (!n || name != n) return 0;
    if (runs.empty()) NewRun();
    runs[0]->TakeOver(samples);
    Changed();
    // The replaced samples may have set the ends of the range, so it is recomputed rather than
    // extended.
    RecomputeMinMax();
    return 1;
}

void VariableData::NewRun()
{
    // The open samples must be included now, because foldedSamples describes run 0 alone and
    // restarts at 0 with the new one.
    CatchUpMinMax();
    runs.insert(runs.begin(), new SampleArray);
    foldedSamples = 0;
    Changed();
}

// Undoes NewRun as long as nothing was recorded. An empty run added nothing to the range, so that
// stays as it is.
int VariableData::TakeBackNewRun()
{
    if (runs.empty() || runs[0]->GetSize() != 0) return 0;
    delete runs.front();
    runs.erase(runs.begin());
    // NewRun folded the run before into the range.
    foldedSamples = runs.empty() ? 0 : runs[0]->GetSize();
    Changed();
    return 1;
}

int VariableData::GetRunCount() const { return static_cast<int>(runs.size()); }

SampleArray* VariableData::GetRun(int n) const
{
    return n >= 0 && n < static_cast<int>(runs.size()) ? runs[n] : nullptr;
}

// Removes the newest run; the one before it becomes run 0 and takes the next samples.
void VariableData::ClearLastRun()
{
    if (runs.empty()) return;
    delete runs.front();
    runs.erase(runs.begin());
    Changed();
    RecomputeMinMax();
}

void VariableData::ClearPreviousRuns()
{
    if (runs.empty()) return;
    for (std::size_t i = 1; i < runs.size(); ++i) delete runs[i];
    runs.resize(1);
    Changed();
    RecomputeMinMax();
}

void VariableData::ClearAllRuns()
{
    while (!runs.empty()) {
        delete runs.back();
        runs.pop_back();
    }
    runs.shrink_to_fit();
    Changed();
    RecomputeMinMax();
}

void VariableData::ClearCurrentRun()
{
    if (runs.empty()) return;
    delete runs[0];
    runs[0] = new SampleArray;
    Changed();
    RecomputeMinMax();
}

void VariableData::HalveCurrentRun()
{
    if (runs.empty()) return;
    runs[0]->KeepNewerHalf();
    Changed();
    RecomputeMinMax();
}

// Needed whenever samples are removed or replaced, because folding can only widen the range.
void VariableData::RecomputeMinMax()
{
    minimum = maximum = 0.0;
    minMaxValid = 0;
    foldedSamples = 0;
    if (runs.empty()) return;
    foldedSamples = runs[0]->GetSize();
    double lo = 0.0, hi = 0.0;
    // An empty (or all-NaN) newest run leaves the range invalid, so that a
    // record-once variable records again.
    if (!runs[0]->GetMinMax(lo, hi)) return;
    minimum = lo;
    maximum = hi;
    minMaxValid = 1;
    for (std::size_t i = 1; i < runs.size(); ++i) {
        if (!runs[i]->GetMinMax(lo, hi)) continue;
        if (lo < minimum) minimum = lo;
        if (hi > maximum) maximum = hi;
    }
}

// Folding first keeps scaled and unscaled numbers from mixing in the range. A negative factor
// turns the ends around: 2 to 5 times -2 gives -4 and -10, which are then swapped.
void VariableData::Scale(double factor)
{
    CatchUpMinMax();
    minimum *= factor;
    maximum *= factor;
    if (minimum > maximum) std::swap(minimum, maximum);
    for (SampleArray* run : runs) {
        double* data = const_cast<double*>(run->GetData());
        for (int i = 0; i < run->GetSize(); ++i) data[i] *= factor;
    }
    Changed();
}

// The result is built completely before the runs change, because the source is the newest run
// itself and is replaced unless asNewRun is set. With samples 4 and 8 at positions 1 and 2,
// position 1.25 gives 4 + 0.25 * 4 = 5. Returns 0 when n differs from the length of that run.
int VariableData::AddResampled(int n, const std::vector<double>& positions, int asNewRun)
{
    if (runs.empty() || n <= 0 || runs[0]->GetSize() != n) return 0;
    const SampleArray& source = *runs[0];
    auto* result = new SampleArray;
    // A NaN position fails the first comparison as well and becomes 0.
    for (double x : positions) {
        // Positions outside the run would read past it.
        if (!(x >= 0.0)) x = 0.0;
        if (x > n - 1) x = n - 1;
        const int k = static_cast<int>(x);
        const double a = source[k];
        const double b = (x - k >= 0.0 && k < n - 1) ? source[k + 1] : a;
        result->Add(a + (x - k) * (b - a));
    }
    if (asNewRun) NewRun();
    runs[0]->TakeOver(*result);
    delete result;
    Changed();
    RecomputeMinMax();
    return 1;
}

void VariableData::SwapRuns(int i, int j)
{
    const int n = static_cast<int>(runs.size());
    if (i == j || i < 0 || j < 0 || i >= n || j >= n) return;
    // The range covers every run already; only the fold mark moves.
    CatchUpMinMax();
    std::swap(runs[i], runs[j]);
    foldedSamples = runs[0]->GetSize();
    Changed();
}

int VariableData::MinMaxValid() const
{
    CatchUpMinMax();
    return minMaxValid;
}

int VariableData::GetMinimum(double& out) const
{
    CatchUpMinMax();
    out = minimum;
    for (const SampleArray* run : runs)
        if (run->GetSize() > 0) return 1;
    return 0;
}

int VariableData::GetMaximum(double& out) const
{
    CatchUpMinMax();
    out = maximum;
    for (const SampleArray* run : runs)
        if (run->GetSize() > 0) return 1;
    return 0;
}

// ---- VariableDataList ----

VariableDataList::~VariableDataList() { DeleteAll(); }

// Returns the first entry of the name with its reference count raised, or adds a new one. A cell
// given for a known name rebinds the entry and turns record-once off; a null cell leaves its
// binding alone.
VariableData* VariableDataList::Acquire(const char* name, double* live)
{
    if (!name) {
        // A nameless entry is never found: each is a new one.
        if (byNameValid) byName.Reserve(entries.size() + 1);
        auto* created = new VariableData(nullptr, live);
        try {
            entries.push_back(created);
        } catch (...) {
            delete created;
            throw;
        }
        created->owner = this;
        // The first entry of the name "" is the one found.
        if (byNameValid && !FindHashed("", NameSlots::Hash(""))) byName.Insert(NameSlots::Hash(""), entries.size());
        planValid = false;
        return created;
    }
    // A large model's million names are acquired one by one: one hash of
    // each finds its entry or its place.
    if (!byNameValid) MakeNameMap();
    const std::string_view key(name);
    const std::uint32_t hash = NameSlots::Hash(key);
    if (VariableData* found = FindHashed(key, hash)) {
        ++found->referenceCount;
        if (live) found->Bind(live, 0);
        return found;
    }
    // Room first, so that nothing is left half added when memory runs short.
    byName.Reserve(entries.size() + 1);
    auto* created = new VariableData(name, live);
    try {
        entries.push_back(created);
    } catch (...) {
        // The owner is not set yet, so the destructor leaves the map, the plan and the listener of
        // the list alone.
        delete created;
        throw;
    }
    created->owner = this;
    // The map holds the position plus one, so that 0 can mean not found: the first entry gets 1.
    byName.Insert(hash, static_cast<NameSlots::Ref>(entries.size()));
    planValid = false;
    return created;
}

void VariableDataList::Reserve(int count)
{
    if (count <= 0) return;
    entries.reserve(static_cast<std::size_t>(count));
    if (!byNameValid) MakeNameMap();
    byName.Reserve(static_cast<std::size_t>(count));
}

void VariableDataList::MakeNameMap() const
{
    byName.Clear();
    byName.Reserve(entries.size());
    // The first entry of a name is the one found.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string_view name(entries[i]->name);
        const std::uint32_t hash = NameSlots::Hash(name);
        if (!FindHashed(name, hash)) byName.Insert(hash, static_cast<NameSlots::Ref>(i + 1));
    }
    byNameValid = true;
}

// The map asks back for the name behind a ref, so its refs must match the current order of the
// entries.
VariableData* VariableDataList::FindHashed(std::string_view name, std::uint32_t hash) const
{
    const NameSlots::Ref ref =
        byName.Find(name, hash, [this](NameSlots::Ref r) -> const std::string& { return entries[r - 1]->name; });
    return ref ? entries[ref - 1] : nullptr;
}

VariableData* VariableDataList::Find(const char* name) const
{
    if (!name) return nullptr;
    if (!byNameValid) MakeNameMap();
    const std::string_view key(name);
    return FindHashed(key, NameSlots::Hash(key));
}

// Erasing moves the later entries down by one, which makes their refs wrong; the destructor of the
// deleted entry marks the map for rebuilding. Returns 1 for a known name even when other
// references keep it alive.
int VariableDataList::Release(const char* name)
{
    VariableData* found = Find(name);
    if (!found) return 0;
    if (--found->referenceCount > 0) return 1;
    entries.erase(std::find(entries.begin(), entries.end(), found));
    delete found;
    return 1;
}

int VariableDataList::ReadData(const char* name, SampleArray& column)
{
    for (VariableData* e : entries)
        if (e->Load(name, column)) return 1;
    return static_cast<int>(entries.size());
}

int VariableDataList::GetSize() const { return static_cast<int>(entries.size()); }

VariableData* VariableDataList::GetAt(int i) const
{
    return i >= 0 && i < static_cast<int>(entries.size()) ? entries[i] : nullptr;
}

void VariableDataList::DeleteAll()
{
    while (!entries.empty()) {
        delete entries.back();
        entries.pop_back();
    }
    planValid = false;
}

// Entries that record every row are reduced to two pointers, so recording need not look at them
// again. Record-once entries stay apart because they are tested at each row.
void VariableDataList::MakePlan()
{
    plan.clear();
    recordedOnce.clear();
    for (VariableData* d : entries) {
        if (!d->live || d->runs.empty()) continue;  // records nothing
        if (d->recordOnce)
            recordedOnce.push_back(d);
        else
            plan.push_back({d->live, d->runs[0]});
    }
    planValid = true;
    planRowsValid = false;
}

// False means that a stop was asked for. When the shared mapping cannot be had the result is still
// true, and the runs get their memory as they record.
bool VariableDataList::SizeNewRuns(int points, const std::function<bool()>& stopAsked)
{
    auto stopAt = [&stopAsked](std::size_t i) { return i % kEntriesPerStopLook == 0 && stopAsked && stopAsked(); };
    if (points <= 0) return true;
    std::vector<SampleArray*> empty;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (stopAt(i)) return false;
        const VariableData* d = entries[i];
        // Record-once entries are left out because they stop at their first number and would leave
        // a full-length buffer nearly unused.
        if (d->live && !d->recordOnce && !d->runs.empty() && d->runs[0]->GetSize() == 0) empty.push_back(d->runs[0]);
    }
    const std::size_t bytes = sizeof(double) * static_cast<std::size_t>(points);
    // Small runs do as well in the pool.
    constexpr std::size_t kWorthIt = std::size_t(1) << 20;
    // The limit of 1 MiB applies to all runs together: 1000 points take 8000 bytes a run, so 132
    // runs qualify and 131 do not.
    if (empty.empty() || bytes * empty.size() < kWorthIt) return true;
    std::vector<double*> buffers;
    std::size_t reserved = 0;
    if (!samplestorage::AllocateSideBySide(empty.size(), bytes, buffers, reserved)) return true;
    for (std::size_t i = 0; i < empty.size(); ++i) {
        if (stopAt(i)) {
            // The buffers not handed out go, the mapping with the last one.
            for (std::size_t j = i; j < empty.size(); ++j) samplestorage::Free(buffers[j], reserved, 0);
            return false;
        }
        // The run takes charge of its buffer here, which is why a later stop frees only those from
        // i on.
        empty[i]->RecordInto(buffers[i], reserved);
    }
    return true;
}

// Gives the number of leading rows that recording will not add to: the length of the shortest
// planned run, lowered by record-once entries still without a number. Planned runs of 10 and 12
// samples and a record-once run of 4 NaN give 4. When nothing sets a limit the result is the
// largest int.
int VariableDataList::SettledRows()
{
    if (!planRowsValid) {
        planRows = std::numeric_limits<int>::max();
        for (const RecordSlot& slot : plan) planRows = std::min(planRows, slot.run->GetSize());
        planRowsValid = true;
    }
    int settled = planRows;
    // A record-once entry takes samples until it holds a number; entries
    // outside the plan take none.
    for (VariableData* d : recordedOnce)
        if (!d->MinMaxValid()) settled = std::min(settled, d->runs[0]->GetSize());
    return settled;
}

// The planned runs take a row together or not at all: if one cannot add its sample, those before
// it drop theirs, and 0 is returned before the record-once entries are reached.
int VariableDataList::RecordLive()
{
    if (!planValid) MakePlan();
    std::size_t taken = 0;
    while (taken < plan.size() && plan[taken].run->TryAdd(*plan[taken].live)) ++taken;
    if (taken < plan.size()) {
        while (taken > 0) plan[--taken].run->DropLast();
        return 0;
    }
    for (VariableData* d : recordedOnce) d->RecordLive();
    if (!listener_) return 1;
    // Each planned run has just gained one sample, so the shortest has too and no new scan is
    // needed. The largest int stands for an empty plan and would overflow if raised.
    if (planRowsValid && planRows < std::numeric_limits<int>::max()) ++planRows;
    listener_->PointRecorded(SettledRows());
    return 1;
}

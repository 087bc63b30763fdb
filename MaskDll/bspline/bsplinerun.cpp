/*
 * Evaluates a network of tensor-product B-splines at run time, lets its weights learn from an
 * error signal and loads or saves them as text. BSplineInit decodes a flat array of doubles, and
 * SetUp builds from it a knot vector per input and one weight per combination of basis functions.
 * BSplineRead then hands a sample to Compute, which finds the active combinations, learns and sums
 * the output, in that order. The learning state carries over from sample to sample, so samples
 * must arrive in time order. Finish offers the weights for saving.
 */
#include "MaskDll/bspline/bsplinerun.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/cnumbers.h"
#include "platform/messagebox.h"
#include "platform/texttable.h"
#include "platform/ui/commondialogs.h"

namespace bspline {

namespace {

const char* const kFilter = "Weight Files (*.wgt)|*.wgt|All Files (*.*)|*.*||";
// A name longer than this is cut: it only titles the file dialogs.
constexpr std::size_t kMaxNameLength = 1024;
// No weight file of a network within kMaxWeights comes near this.
constexpr long long kMaxWeightFileBytes = 1LL << 30;

}  // namespace

// ---- Inputs ----

BSplineRunInput::BSplineRunInput(std::vector<RunRegion> regions, int order) : order_(order)
{
    // front(), back() and the divisions below need at least one region and at least one spline in
    // each; SetUp checks both before it constructs an input.
    for (const RunRegion& r : regions) splines_ += r.splines;
    const int n = order_, S = splines_;
    // S intervals need S + 1 knots, and order n needs n - 1 more on either side. Order 2 with 2
    // splines on [0, 10] gives the 5 knots -5, 0, 5, 10, 15 and so 3 basis functions, function b
    // spanning knots b to b + n.
    knots_.assign(std::size_t(S + 2 * n - 1), 0.0);
    const RunRegion& first = regions.front();
    const RunRegion& last = regions.back();
    const double hFirst = (first.upper - first.lower) / first.splines;
    const double hLast = (last.upper - last.lower) / last.splines;
    // j = 0 sets the lower bound itself at index n - 1; the others continue below it at the
    // spacing of the first region.
    for (int j = 0; j < n; ++j) knots_[std::size_t(n - 1 - j)] = first.lower - j * hFirst;
    std::size_t at = std::size_t(n);
    // A region adds its inner knots and its upper end but not its lower bound, which the region
    // before, or the line above for the first one, has already stored.
    for (const RunRegion& r : regions)
        for (int k = 1; k <= r.splines; ++k) knots_[at++] = r.lower + (r.upper - r.lower) * k / r.splines;
    const double upper = knots_[std::size_t(n + S - 1)];
    for (int j = 1; j < n; ++j) knots_[std::size_t(n + S - 1 + j)] = upper + j * hLast;
}

// Returns the index of the first of the n basis functions that can be non-zero at x. If c is the
// first knot above x, that is c - n: with the knots -5, 0, 5, 10, 15, order 2 and x = 7, c is 3
// and the result 1. The clamp to 0..S - 1 keeps the result + n - 1 a valid basis function.
int BSplineRunInput::Locate(double x)
{
    const int n = order_, last = int(knots_.size()) - 1;
    auto clamp = [&](int first) { return std::clamp(first, 0, splines_ - 1); };
    // Outside [lower bound, upper end) no basis function is active (their
    // values are 0); the index only has to name basis functions of the input.
    if (!(x >= LowerBound())) return clamp(n - 1);
    if (!(x < UpperEnd())) return clamp(splines_ - 1);
    // Both comparisons are strict, so an x that lies on a knot falls through to the scan, which
    // picks the interval that starts there.
    auto fits = [&](int c) { return c >= 1 && c <= last && knots_[std::size_t(c - 1)] < x && x < knots_[std::size_t(c)]; };
    // Successive samples tend to lie close together, so the last interval and its two neighbours
    // are tried before the whole vector is searched.
    for (int c : {hint_, hint_ + 1, hint_ - 1})
        if (fits(c)) {
            hint_ = c;
            return clamp(c - n);
        }
    for (int c = 0; c <= last; ++c)
        if (knots_[std::size_t(c)] > x) {
            hint_ = c;
            return clamp(c - n);
        }
    return 0;
}

// Fills n values, so the caller's buffer must hold that many. Outside the range, and for a NaN,
// they are all 0 while first still names a valid function.
void BSplineRunInput::Values(double x, int& first, double* values)
{
    const int n = order_;
    first = Locate(x);
    std::fill(values, values + n, 0.0);
    if (!(x >= LowerBound() && x < UpperEnd())) return;
    // The n functions non-zero on the knot interval [t[s], t[s + 1]) of x,
    // s = first + n - 1, by the triangular form of the Cox-de Boor
    // recursion; a quotient over coinciding knots counts as 0.
    const int s = first + n - 1;
    double left[kMaxOrder + 1], right[kMaxOrder + 1];
    values[0] = 1.0;
    // Each pass raises the order by one, overwriting values in place; saved carries the part of
    // the old entry that belongs to the next one. With knots -5, 0, 5, 10, 15, order 2 and x = 7:
    // left[1] = 2, right[1] = 3, temp = 0.2, so the values are 0.6 and 0.4, which add up to 1.
    for (int j = 1; j < n; ++j) {
        left[j] = x - knots_[std::size_t(s + 1 - j)];
        right[j] = knots_[std::size_t(s + j)] - x;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            const double denominator = right[r + 1] + left[j - r];
            const double temp = denominator != 0.0 ? values[r] / denominator : 0.0;
            values[r] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        values[j] = saved;
    }
}

// Evaluates all active functions and picks one, so a loop over b repeats the same work; Values
// gives them in one call.
double BSplineRunInput::Value(int b, double x)
{
    double values[kMaxOrder];
    int first = 0;
    Values(x, first, values);
    return b >= first && b < first + order_ ? values[b - first] : 0.0;
}

// ---- Network ----

bool BSplineRunNetwork::SetUp(const RunSettings& settings, std::vector<std::vector<RunRegion>> inputs)
{
    // Everything is checked before the buffers are built, and ready_ is set last; Compute returns
    // 0 while it is false.
    s_ = settings;
    const int n = s_.order;
    if (n < 1 || n > kMaxOrder || inputs.empty() || !std::isfinite(s_.learningRate)) return false;
    if (s_.regularization == 1 && !(std::isfinite(s_.regularizationWidth) && s_.regularizationWidth > 0.0)) return false;
    long weights = 1, active = 1;
    for (const auto& regions : inputs) {
        if (regions.empty()) return false;
        long splines = 0;
        double end = regions.front().lower;
        for (const RunRegion& r : regions) {
            // Regions must join exactly, which BSplineInit ensures by using one number as both the
            // upper bound and the next lower one. A region of zero width passes; its knots
            // coincide, which is why Values guards its quotient.
            if (r.splines < 1 || !std::isfinite(r.lower) || !std::isfinite(r.upper) || r.lower != end || r.upper < r.lower)
                return false;
            end = r.upper;
            splines += r.splines;
            if (splines > kMaxWeights) return false;
        }
        // An input with S splines has S + n - 1 basis functions. The weights multiply over the
        // inputs, while only n functions per input are active at a time, hence n to the power N
        // active records.
        weights *= splines + n - 1;
        active *= n;
        if (weights > kMaxWeights || active > kMaxActive) return false;
    }
    inputs_.clear();
    for (auto& regions : inputs) inputs_.emplace_back(std::move(regions), n);
    const int N = int(inputs_.size());
    strides_.assign(std::size_t(N), 1);
    // The last input varies fastest. With 3 and 5 basis functions the strides are 5 and 1, so
    // functions 2 and 4 share weight 2 * 5 + 4 = 14 of 15. Saved weight files follow this order,
    // so changing it would make them load into the wrong places.
    for (int i = N - 1; i > 0; --i) strides_[std::size_t(i - 1)] = strides_[std::size_t(i)] * inputs_[std::size_t(i)].BasisCount();
    weights_.assign(std::size_t(weights), 0.0);
    // The weights must have their final size by now, because reading a file takes the expected
    // count from it.
    if (s_.load == 1) LoadWeights();
    current_.assign(std::size_t(active), ActiveRecord{});
    learning_ = current_;
    accumulators_.assign(std::size_t(active), Accumulator{});
    first_.assign(std::size_t(N), 0);
    values_.assign(std::size_t(N) * std::size_t(n), 0.0);
    selectPositions_.assign(std::size_t(N), 0.0);
    if (s_.regularization == 1) {
        windowStart_ = 0.0;
        windowEnd_ = s_.regularizationWidth;
        eCur_ = eNext_ = nCur_ = nNext_ = 0.0;
        pending_.clear();
        pendingAt_.clear();
    }
    ready_ = true;
    firstCall_ = true;
    return true;
}

// Lists each combination of active basis functions with its weight index and the product of its
// values. The set must already have n to the power N entries. If one input is outside its range,
// all products are 0, yet the indices stay valid.
void BSplineRunNetwork::ActiveSet(const double* positions, std::vector<ActiveRecord>& set)
{
    const int n = s_.order, N = InputCount();
    for (int i = 0; i < N; ++i)
        inputs_[std::size_t(i)].Values(positions[i], first_[std::size_t(i)], &values_[std::size_t(i) * std::size_t(n)]);
    for (std::size_t a = 0; a < set.size(); ++a) {
        // a is read as a number in base n whose lowest digit belongs to input 0. With order 2 and
        // two inputs, a = 2 takes function first + 0 of input 0 and first + 1 of input 1.
        std::size_t digits = a;
        long index = 0;
        double value = 1.0;
        for (int i = 0; i < N; ++i) {
            const int d = int(digits % std::size_t(n));
            digits /= std::size_t(n);
            index += strides_[std::size_t(i)] * (first_[std::size_t(i)] + d);
            value *= values_[std::size_t(i) * std::size_t(n) + std::size_t(d)];
        }
        set[a] = {int(index), value, false};
    }
}

// Without select positions, learning_ still holds the active set of the last major step, so e
// corrects the weights that produced the earlier output. The first call has no such step and does
// not learn. Minor steps only evaluate: they change no weights and do not replace that remembered
// set.
double BSplineRunNetwork::Compute(double time, double e, const double* x, const double* s, bool major)
{
    time_ = time;
    if (!ready_) return 0.0;
    ActiveSet(x, current_);
    if (selectFlag && s) ActiveSet(s, learning_);
    if (firstCall_) {
        firstCall_ = false;
    } else if (major) {
        if (s_.online == 1) {
            for (const ActiveRecord& r : learning_) weights_[std::size_t(r.index)] += s_.learningRate * r.value * e;
        } else if (s_.regularization != 1) {
            LearnAfterLeaving(e);
        } else {
            LearnRegularized(e, time);
        }
    }
    double output = 0.0;
    // Summed after learning, so the output already uses the corrected weights.
    for (const ActiveRecord& r : current_) output += weights_[std::size_t(r.index)] * r.value;
    // Must come after the learning above, which needs the previous set.
    if (!selectFlag && major) learning_ = current_;
    return output;
}

// Collects error and activation for each active function and changes its weight only once the
// function is no longer active. Accumulators are matched to records by weight index; those without
// a match are paid out and handed to the records still pending. Errors 2 and 4 at values 0.5 and
// 0.25 give gradient 2 and activation 0.75, so a rate of 0.1 adds about 0.267 to the weight.
void BSplineRunNetwork::LearnAfterLeaving(double e)
{
    accumulatorAt_.clear();
    for (std::size_t k = 0; k < accumulators_.size(); ++k) {
        accumulators_[k].touched = false;
        // A negative index marks an accumulator that holds no function, so it must not be found by
        // the lookup.
        if (accumulators_[k].index >= 0) accumulatorAt_.emplace(accumulators_[k].index, k);
    }
    for (ActiveRecord& r : learning_) {
        r.pending = true;
        auto at = accumulatorAt_.find(r.index);
        if (at == accumulatorAt_.end()) continue;
        Accumulator& acc = accumulators_[at->second];
        acc.gradient += e * r.value;
        acc.count += 1.0;
        acc.activation += r.value;
        acc.touched = true;
        r.pending = false;
    }
    std::size_t next = 0;
    for (Accumulator& acc : accumulators_) {
        if (acc.touched) continue;
        // Its basis function has left the active set.
        if (acc.activation > 0.01) weights_[std::size_t(acc.index)] += s_.learningRate * acc.gradient / acc.activation;
        while (next < learning_.size() && !learning_[next].pending) ++next;
        ActiveRecord spare;
        ActiveRecord& r = next < learning_.size() ? learning_[next] : spare;
        acc.index = r.index;
        // The sums start afresh with the current sample instead of at 0, since the matching loop
        // above did not count it for this function.
        acc.gradient = e * r.value;
        acc.count = 1.0;
        acc.activation = r.value;
        acc.touched = true;
        r.pending = false;
    }
}

// Averages the error over overlapping time windows before it reaches the weights. A sample counts
// with share f for the window's end and g = 1 - f for its start: with width 2, window [0, 2], t =
// 0.5 and e = 4, f is 0.25, so eCur_ grows by 3 and eNext_ by 1.
void BSplineRunNetwork::LearnRegularized(double e, double t)
{
    const double w = s_.regularizationWidth;
    double f, g;
    if (t > windowEnd_) {
        // Has to run before the sums below move on, because it uses eCur_ and nCur_ of the window
        // that ends here.
        CloseWindow();
        windowStart_ = windowEnd_;
        windowEnd_ += w;
        f = (t - windowStart_) / w;
        g = 1.0 - f;
        nCur_ = nNext_ + g;
        nNext_ = f;
        eCur_ = eNext_ + g * e;
        eNext_ = f * e;
    } else {
        f = (t - windowStart_) / w;
        g = 1.0 - f;
        nCur_ += g;
        nNext_ += f;
        eCur_ += g * e;
        eNext_ += f * e;
    }
    for (const ActiveRecord& r : learning_) {
        auto at = pendingAt_.find(r.index);
        if (at != pendingAt_.end()) {
            Pending& p = pending_[at->second];
            // a and b split the activation between the two ends as the error is split; c keeps the
            // whole, as the divisor when the weight is finally changed.
            p.a += g * r.value;
            p.b += f * r.value;
            p.c += r.value;
        } else {
            pendingAt_.emplace(r.index, pending_.size());
            pending_.push_back({r.index, g * r.value, f * r.value, 0.0, r.value});
        }
    }
}

// Adds the mean error times each function's share to its correction, then moves the share b into
// a. A function with b = 0 is finished: its weight changes and it is dropped. With a = 0.6, b =
// 0.2, c = 0.8 and mean 3 the correction is 1.8; if the function stays inactive in the next window
// and the mean is 2, it becomes 2.2, and a rate of 0.1 adds 0.275.
void BSplineRunNetwork::CloseWindow()
{
    const double mean = nCur_ != 0.0 ? eCur_ / nCur_ : 0.0;
    std::vector<bool> removed(pending_.size(), false);
    for (std::size_t k = pending_.size(); k-- > 0;) {
        Pending& p = pending_[k];
        p.correction += mean * p.a;
        if (p.b != 0.0) {
            p.a = p.b;
            p.b = 0.0;
        } else {
            if (p.c != 0.0) weights_[std::size_t(p.index)] += s_.learningRate * p.correction / p.c;
            removed[k] = true;
        }
    }
    std::vector<Pending> kept;
    // Dropping entries shifts the positions of those behind them, so the index map is built again.
    pendingAt_.clear();
    for (std::size_t k = 0; k < pending_.size(); ++k)
        if (!removed[k]) {
            pendingAt_.emplace(pending_[k].index, kept.size());
            kept.push_back(pending_[k]);
        }
    pending_.swap(kept);
}

std::string BSplineRunNetwork::WeightText() const
{
    std::string text;
    text.reserve(weights_.size() * 24);
    char number[40];
    for (double w : weights_) {
        // 17 significant digits bring back the same double when read.
        platform::FormatC(number, sizeof number, "%.17g ", w);
        text += number;
    }
    return text;
}

bool BSplineRunNetwork::ReadWeightText(const std::string& text, std::string* why, std::string* warning)
{
    // Read into a separate vector and swapped in only when complete, so a failed read leaves
    // weights_ as it was.
    std::vector<double> read;
    const std::size_t count = weights_.size();
    read.reserve(count);
    network::WeightWords words(text);
    std::string problem;
    while (read.size() < weights_.size()) {
        double v = 0.0;
        if (!words.Next(v, problem)) {
            // An empty problem means that the text simply ran out; otherwise the reader has
            // already described the bad word.
            if (problem.empty())
                problem = words.NextPlace() + ": the text ends after " + std::to_string(read.size()) + " of the " +
                          std::to_string(weights_.size()) + " weights";
            if (why) *why = problem + words.EmptyLineNote();
            return false;
        }
        read.push_back(v);
    }
    if (warning) *warning = words.Warning(count);
    weights_.swap(read);
    return true;
}

void BSplineRunNetwork::LoadWeights()
{
    ui::CFileDialog dialog(true, "wgt", {}, ui::OFN_HIDEREADONLY, kFilter);
    dialog.Request().title = name.empty() ? "Open Weight File" : "Open Weight File for \"" + name + "\"";
    if (dialog.DoModal() != ui::IDOK) return;  // the weights stay 0
    const std::string path = dialog.GetPathName();
    std::string text, why, warning;
    if (network::ReadWeightFile(path, text, kMaxWeightFileBytes)) {
        if (ReadWeightText(text, &why, &warning)) {
            if (!warning.empty())
                platform::MessageBox(("The weight file \"" + path + "\" at " + warning).c_str(), "Message",
                                     platform::MB_OK | platform::MB_ICONWARNING);
            return;
        }
    } else {
        why = "it cannot be read";
    }
    std::fill(weights_.begin(), weights_.end(), 0.0);
    // The place follows the message, so that the person can mend the file.
    platform::MessageBox(("The number of Weights in the file do not correspond\nto the number of weights in the "
                          "model\nInitializing with zero\n\n(the weight file \"" +
                          path + "\" at " + why + ")")
                             .c_str(),
                         "Message", platform::MB_OK);
}

// Nothing to save and a cancelled dialog both count as success; false comes only from the attempt
// to write.
bool BSplineRunNetwork::Finish()
{
    if (s_.save != 1 || !ready_) return true;
    ui::CFileDialog dialog(false, "wgt", {}, ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT, kFilter);
    dialog.Request().title = name.empty() ? "Save Weight File" : "Save Weight File for \"" + name + "\"";
    if (dialog.DoModal() != ui::IDOK) return true;
    // A file that cannot be written is said to the person; an older one stays.
    return network::SaveWeightFile(dialog.GetPathName(), WeightText(), "Message");
}

// ---- Run-time functions ----

int BSplineInit(network::InstanceTables& table, const double* inarr, int inputs, double* outarr, int outputs)
{
    if (!outarr || outputs < 1) return 1;
    auto instance = std::make_unique<BSplineRunNetwork>();
    // The local name does not get in the way of network:: below, since a lookup before ::
    // considers only namespaces, types and templates.
    BSplineRunNetwork* network = instance.get();
    const int id = table.Append(std::move(instance));
    if (id < 0) return 1;
    // The id is handed out before the settings are checked, so the caller has it even when 1 is
    // returned for bad settings.
    outarr[0] = id;
    if (!inarr || inputs < 8) return 1;
    RunSettings s;
    int count = 0;
    if (!network::TruncatedInt(inarr[0], 1, INT_MAX, count) || !network::TruncatedInt(inarr[1], 1, kMaxOrder, s.order) ||
        !network::TruncatedInt(inarr[3], INT_MIN, INT_MAX, s.online) ||
        !network::TruncatedInt(inarr[4], INT_MIN, INT_MAX, s.regularization) ||
        !network::TruncatedInt(inarr[6], INT_MIN, INT_MAX, s.load) ||
        !network::TruncatedInt(inarr[7], INT_MIN, INT_MAX, s.save))
        return 1;
    s.learningRate = inarr[2];
    s.regularizationWidth = inarr[5];
    // Each input needs its region count, its lower bound and a region.
    if (count > (inputs - 8) / 4) return 1;
    std::vector<std::vector<RunRegion>> regions(static_cast<std::size_t>(count));
    int at = 8;
    for (auto& input : regions) {
        int r = 0;
        // After the 8 settings each input gives its region count, its lower bound and then a pair
        // of spline count and upper bound per region. The values 2, 0, 4, 10, 6, 50 mean 4 splines
        // on [0, 10] and 6 on [10, 50].
        if (inputs - at < 4 || !network::TruncatedInt(inarr[at], 1, (inputs - at - 2) / 2, r)) return 1;
        double lower = inarr[at + 1];
        at += 2;
        for (int k = 0; k < r; ++k) {
            int splines = 0;
            if (!network::TruncatedInt(inarr[at], 1, int(kMaxWeights), splines)) return 1;
            input.push_back({splines, lower, inarr[at + 1]});
            lower = inarr[at + 1];
            at += 2;
        }
    }
    return network->SetUp(s, std::move(regions)) ? 0 : 1;
}

int BSplineRead(network::InstanceTables& table, const double* inarr, int inputs, double* outarr, int outputs, int major)
{
    if (!inarr || !outarr || outputs < 1 || inputs < 0) return 1;
    const int count = table.Count();
    auto* network = static_cast<BSplineRunNetwork*>(table.Select(inarr, inputs));
    if (!network) return 1;
    const int N = network->InputCount();
    const bool select = network->selectFlag;
    // The id may be left out while there is a single instance; the length then tells. With two
    // inputs and no select values, 4 numbers are time, error and inputs, and 5 have the id in
    // front.
    const bool hasId = count >= 2 || inputs == N + (select ? 4 : 3);
    const int base = hasId ? 1 : 0;
    if (inputs < base + 2 + N) return 1;
    const double* x = inarr + base + 2;
    outarr[0] = network->Compute(inarr[base], inarr[base + 1], x, select ? network->SelectPositions(x, inputs - base - 2 - N) : nullptr,
                                 major == 1);
    return 0;
}

double* BSplineRunNetwork::SelectPositions(const double* x, int available)
{
    // The select values that follow the inputs; an input without one
    // learns where it is.
    const int N = InputCount();
    // With two inputs and one select value, input 0 learns at x[2] and input 1 at its own x[1].
    for (int i = 0; i < N; ++i) selectPositions_[std::size_t(i)] = i < available ? x[N + i] : x[i];
    return selectPositions_.data();
}

int SetBSplineName(network::InstanceTables& table, const double* inarr, int inputs)
{
    if (!inarr || inputs < 2) return 1;
    auto* network = static_cast<BSplineRunNetwork*>(table.Select(inarr, inputs));
    const char* text = platform::LookupText(inarr[1]);
    if (!network || !text) return 1;
    // The text is copied, so the network does not depend on the looked-up string afterwards.
    network->name = std::string(text).substr(0, kMaxNameLength);
    return 0;
}

int BSplineSetInputSelectsUpdate(network::InstanceTables& table, const double* inarr, int inputs)
{
    if (!inarr || inputs < 1) return 1;
    auto* network = static_cast<BSplineRunNetwork*>(table.ById(inarr[0]));
    if (!network) return 1;
    // From the next sample on, Compute learns at the select positions instead of at the previous
    // inputs.
    network->selectFlag = true;
    return 0;
}

}  // namespace bspline

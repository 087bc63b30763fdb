#pragma once
// The run time of a B-spline network: tensor products of one-dimensional
// B-splines of order n over a knot vector per input, one weight per
// product, learning from the error the model feeds back (on line, after a
// spline has left the active set, or regularized over windows of time),
// and the weight file (".wgt").

#include <string>
#include <unordered_map>
#include <vector>

#include "MaskDll/networkplugin/networkmodule.h"

namespace bspline {

struct RunRegion {
    int splines;
    double lower, upper;
};

class BSplineRunInput {
public:
    // Regions contiguous, each of at least one spline, ends not decreasing.
    BSplineRunInput(std::vector<RunRegion> regions, int order);

    int Splines() const { return splines_; }
    int BasisCount() const { return splines_ + order_ - 1; }
    const std::vector<double>& Knots() const { return knots_; }
    double LowerBound() const { return knots_[std::size_t(order_ - 1)]; }
    double UpperEnd() const { return knots_[std::size_t(order_ + splines_ - 1)]; }

    // The first of the n basis functions active at x, always one whose n
    // functions are all basis functions of the input.
    int Locate(double x);
    // The n values of the basis functions first .. first + n - 1 at x
    // (Cox-de Boor; quotients of coinciding knots count as 0). Outside
    // [lower bound, upper end) every value is 0.
    void Values(double x, int& first, double* values);
    // Basis function b at x.
    double Value(int b, double x);

private:
    int order_;
    int splines_ = 0;
    std::vector<double> knots_;
    int hint_ = 1;
};

struct ActiveRecord {
    int index = 0;
    double value = 0.0;
    bool pending = false;
};

struct RunSettings {
    int order = 1;
    double learningRate = 0.1;
    int online = 1, regularization = 0;
    double regularizationWidth = 0.0;
    int load = 0, save = 0;
};

// Bounds of a network: the order, weights, and records active at one point.
inline constexpr int kMaxOrder = 25;
inline constexpr long kMaxWeights = 1L << 24;
inline constexpr long kMaxActive = 1L << 20;

class BSplineRunNetwork : public network::RunNetwork {
public:
    BSplineRunNetwork() = default;

    // Builds the inputs and the weights (read from a chosen file with the
    // load flag); false, and the network stays not ready, for settings that
    // describe no network or one beyond the bounds.
    bool SetUp(const RunSettings& settings, std::vector<std::vector<RunRegion>> inputs);
    bool Ready() const { return ready_; }
    int InputCount() const { return int(inputs_.size()); }
    bool selectFlag = false;
    std::string name;

    // The output at the inputs x (and the learning positions s with the
    // select flag), learning from e first on major steps.
    double Compute(double time, double e, const double* x, const double* s, bool major);
    // The active set at the positions.
    void ActiveSet(const double* positions, std::vector<ActiveRecord>& set);

    std::vector<double>& Weights() { return weights_; }
    long WeightCount() const { return long(weights_.size()); }

    // The weight file's text: every weight with 17 significant digits (which
    // read back exactly), each followed by a blank.
    std::string WeightText() const;
    // The first P values of a text; false (weights untouched) when fewer
    // than P values are there or one of them is no finite decimal number
    // (why names its place). Values after the P-th are passed over, as the
    // format allows, with a warning that names the first of them.
    bool ReadWeightText(const std::string& text, std::string* why = nullptr, std::string* warning = nullptr);

    bool Finish() override;
    // The learning positions: the select values after the inputs (an
    // input without one learns where it is).
    double* SelectPositions(const double* x, int available);

private:
    void LearnAfterLeaving(double e);
    void LearnRegularized(double e, double t);
    void CloseWindow();
    void LoadWeights();

    struct Accumulator {
        int index = -1;
        bool touched = false;
        double gradient = 0.0, activation = 0.0, count = 0.0;
    };
    struct Pending {
        int index;
        double a, b, correction, c;
    };

    RunSettings s_;
    std::vector<BSplineRunInput> inputs_;
    std::vector<long> strides_;
    std::vector<double> weights_;
    std::vector<ActiveRecord> current_, learning_;
    std::vector<Accumulator> accumulators_;
    std::vector<int> first_;
    std::vector<double> values_, selectPositions_;
    std::unordered_map<int, std::size_t> accumulatorAt_;
    // Regularization.
    double windowStart_ = 0.0, windowEnd_ = 0.0, eCur_ = 0.0, eNext_ = 0.0, nCur_ = 0.0, nNext_ = 0.0;
    std::vector<Pending> pending_;
    std::unordered_map<int, std::size_t> pendingAt_;
    double time_ = 0.0;
    bool ready_ = false, firstCall_ = false;
};

// The run-time functions over the instance table of the module.
int BSplineInit(network::InstanceTables& table, const double* inarr, int inputs, double* outarr, int outputs);
int BSplineRead(network::InstanceTables& table, const double* inarr, int inputs, double* outarr, int outputs, int major);
// The name comes as a text id of the text table, the way the engine keeps
// strings in number cells.
int SetBSplineName(network::InstanceTables& table, const double* inarr, int inputs);
int BSplineSetInputSelectsUpdate(network::InstanceTables& table, const double* inarr, int inputs);

}  // namespace bspline

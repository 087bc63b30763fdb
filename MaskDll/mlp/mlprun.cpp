/*
 * Runs a network with one hidden layer for a simulation: one call builds an instance from an array
 * of settings, and later calls train it and compute its outputs. MlpInit validates the settings,
 * hands the new network to the instance table and may load weights from a file; MlpRead selects
 * the instance, lets Learn correct the weights on major steps and then runs Forward. Learn depends
 * on what earlier calls left behind: the net inputs and outputs of the last Forward and the inputs
 * of the last Learn. Finish offers to save the weights in the text form that ReadWeightText
 * accepts.
 */
#include "MaskDll/mlp/mlprun.h"

#include <climits>
#include <cmath>
#include <sstream>

#include "platform/cnumbers.h"
#include "platform/messagebox.h"
#include "platform/ui/commondialogs.h"

namespace mlp {

namespace {

const char* const kFilter = "MLP Files (*.mlp)|*.mlp|All Files (*.*)|*.*||";
// No weight file of a network within kMaxWeights comes near this.
constexpr long long kMaxWeightFileBytes = 1LL << 28;

}  // namespace

std::string MlpRunNetwork::CheckSettings(const MlpSettings& s)
{
    if (s.nIn < 1 || s.nH < 1 || s.nOut < 1) return "sizes below 1";
    // Both layers count one extra weight per neuron for its threshold: sizes 4000, 4000 and 1 give
    // 4000 * 4001 + 4001 = 16008001, which is above kMaxWeights.
    const long weights = long(s.nH) * (s.nIn + 1L) + long(s.nOut) * (s.nH + 1L);
    if (long(s.nIn) > kMaxWeights || long(s.nH) > kMaxWeights || long(s.nOut) > kMaxWeights || weights > kMaxWeights)
        return "too many weights";
    for (double v : {s.learningRate, s.momentum, s.fillScale, s.const1, s.const2})
        if (!std::isfinite(v)) return "a value that is no number";
    // The bipolar derivative divides by const2.
    if (s.activation == 1 && s.const2 == 0.0) return "const2 of 0";
    return {};
}

MlpRunNetwork::MlpRunNetwork(const MlpSettings& settings) : s_(settings)
{
    // One row per neuron, with the threshold in the last column; Learn repeats this row width in
    // its own index arithmetic, so the layout must change in both places and in W1 and W2.
    const std::size_t n1 = std::size_t(s_.nH) * std::size_t(s_.nIn + 1);
    const std::size_t n2 = std::size_t(s_.nOut) * std::size_t(s_.nH + 1);
    w1_.assign(n1, 0.0);
    // The previous weights start at 0, not at the initial weights, so with momentum m the first
    // learning step adds m times the weight itself.
    p1_.assign(n1, 0.0);
    n1_.assign(n1, 0.0);
    w2_.assign(n2, 0.0);
    p2_.assign(n2, 0.0);
    n2_.assign(n2, 0.0);
    netH_.assign(std::size_t(s_.nH), 0.0);
    deltaH_.assign(std::size_t(s_.nH), 0.0);
    netO_.assign(std::size_t(s_.nOut), 0.0);
    y_.assign(std::size_t(s_.nOut), 0.0);
    deltaO_.assign(std::size_t(s_.nOut), 0.0);
    e_.assign(std::size_t(s_.nOut), 0.0);
    stored_.assign(std::size_t(s_.nIn), 0.0);
    // Real division: every draw gives its own weight in [-1, 1].
    CRunTimeGenerator generator(0);
    // Draws run from 0 to 32767, giving 1 down to -1 before scaling; the first draw, 38, gives
    // about 0.9977. W1 is filled before W2 from the one sequence, so networks with equal settings
    // start alike.
    for (double& w : w1_) w = (1.0 - generator.Next() * 2.0 / 32767.0) * s_.fillScale;
    for (double& w : w2_) w = (1.0 - generator.Next() * 2.0 / 32767.0) * s_.fillScale;
}

double MlpRunNetwork::Activation(double v) const
{
    // The bipolar result lies between -const2 and const2; the unipolar one lies between 0 and 1
    // and ignores both constants.
    if (s_.activation == 1) return s_.const2 * std::tanh(s_.const1 * v);
    return 1.0 / (1.0 + std::exp(-v));
}

void MlpRunNetwork::Forward(const double* x)
{
    const int nIn = s_.nIn, nH = s_.nH;
    for (int i = 0; i < nH; ++i) {
        double net = 0.0;
        for (int j = 0; j < nIn; ++j) net += W1(i, j) * x[j];
        // The threshold acts as a weight on a constant input of -1, which is why Learn subtracts
        // its rate term for this column.
        netH_[std::size_t(i)] = net - W1(i, nIn);
    }
    for (int k = 0; k < s_.nOut; ++k) {
        double net = 0.0;
        for (int j = 0; j < nH; ++j) net += Activation(netH_[std::size_t(j)]) * W2(k, j);
        net -= W2(k, nH);
        netO_[std::size_t(k)] = net;
        y_[std::size_t(k)] = s_.outputType == 1 ? Activation(net) : net;
    }
}

void MlpRunNetwork::Learn(const double* x, const double* e)
{
    const int nIn = s_.nIn, nH = s_.nH, nOut = s_.nOut;
    for (int k = 0; k < nOut; ++k) e_[std::size_t(k)] = e[k];
    // In mode 1 the caller's errors belong to an output already given, so netH_ and y_ must still
    // be those of the last Forward. In other modes e holds targets, and the outputs for x are
    // computed first to form target minus output.
    if (errorMode != 1) {
        Forward(x);
        for (int k = 0; k < nOut; ++k) e_[std::size_t(k)] -= y_[std::size_t(k)];
    }
    // The sigmoid's slope as the deltas take it (for the bipolar one, half
    // its derivative: that only scales the learning).
    auto slope = [&](double out) {
        // Takes the neuron's output, not its net input. With const1 0.8, const2 1.5 and output 0,
        // s is 1.5 and the slope 0.8 * 1.5 * 0.5 = 0.6.
        if (s_.activation == 1) {
            const double s = out + s_.const2;
            return s_.const1 * s * (1.0 - s / (2.0 * s_.const2));
        }
        return out * (1.0 - out);
    };
    for (int k = 0; k < nOut; ++k) {
        const double ek = e_[std::size_t(k)];
        deltaO_[std::size_t(k)] = s_.outputType == 1 ? slope(y_[std::size_t(k)]) * ek : ek;
    }
    for (int i = 0; i < nH; ++i) {
        double g = 0.0;
        // Reads the output weights from before this step; the new ones are collected in n2_ and
        // take effect only at the swaps below.
        for (int k = 0; k < nOut; ++k) g += deltaO_[std::size_t(k)] * W2(k, i);
        deltaH_[std::size_t(i)] = g * slope(Activation(netH_[std::size_t(i)]));
    }
    const double lr = s_.learningRate, m = s_.momentum;
    for (int k = 0; k < nOut; ++k) {
        const double d = deltaO_[std::size_t(k)];
        const std::size_t row = std::size_t(k) * std::size_t(nH + 1);
        for (int j = 0; j < nH; ++j) {
            const std::size_t at = row + std::size_t(j);
            // With weight 0.4, previous weight 0.3, rate 0.1, activation 0.5, delta 0.2 and
            // momentum 0.5, the new weight is 0.4 + 0.01 + 0.05 = 0.46.
            n2_[at] = w2_[at] + lr * Activation(netH_[std::size_t(j)]) * d + m * (w2_[at] - p2_[at]);
        }
        const std::size_t at = row + std::size_t(nH);
        n2_[at] = w2_[at] - lr * d + m * (w2_[at] - p2_[at]);
    }
    for (int i = 0; i < nH; ++i) {
        const double d = deltaH_[std::size_t(i)];
        const std::size_t row = std::size_t(i) * std::size_t(nIn + 1);
        for (int j = 0; j < nIn; ++j) {
            const std::size_t at = row + std::size_t(j);
            // stored_ holds the inputs of the preceding Learn, to match errors that arrive one
            // step late. On the first call it is all zeros, so without momentum only the hidden
            // thresholds can move.
            n1_[at] = w1_[at] + lr * stored_[std::size_t(j)] * d + m * (w1_[at] - p1_[at]);
        }
        const std::size_t at = row + std::size_t(nIn);
        n1_[at] = w1_[at] - lr * d + m * (w1_[at] - p1_[at]);
    }
    // Previous <- current <- new, without copying.
    p2_.swap(w2_);
    // By now w2_ holds the oldest weights, which go to n2_ as scratch space for the next step.
    // Doing this swap first would leave the oldest weights as the current ones.
    w2_.swap(n2_);
    p1_.swap(w1_);
    w1_.swap(n1_);
    for (int j = 0; j < nIn; ++j) stored_[std::size_t(j)] = x[j];
}

std::string MlpRunNetwork::WeightText() const
{
    std::string text = platform::StringFormatC("%d\n%d\n%d\n", s_.nIn, s_.nH, s_.nOut);
    for (const auto* weights : {&w1_, &w2_})
        for (double w : *weights) text += platform::StringFormatC("%.17g\n", w);
    return text;
}

MlpRunNetwork::WeightFileResult MlpRunNetwork::ReadWeightText(const std::string& text, std::string* why,
                                                              std::string* warning)
{
    network::WeightWords words(text);
    std::string problem;
    // Reads problem by reference at the time of the call, so the text must be set before refusing.
    auto refuse = [&](WeightFileResult result) {
        if (why) *why = problem + words.EmptyLineNote();
        return result;
    };
    const struct {
        int size;
        const char* what;
    } sizes[] = {{s_.nIn, "inputs"}, {s_.nH, "hidden neurons"}, {s_.nOut, "outputs"}};
    for (const auto& size : sizes) {
        double v = 0.0;
        if (!words.Next(v, problem)) {
            if (problem.empty()) problem = words.NextPlace() + ": expected the number of " + std::string(size.what);
            return refuse(kUnreadable);
        }
        // Compared as a double, so a size of 1.5 is refused rather than truncated to 1.
        if (v != size.size) {
            problem = words.Place() + ": the file holds " + platform::StringFormatC("%.17g", v) + " " + size.what +
                      " where the network has " + std::to_string(size.size);
            return refuse(kWrongSizes);
        }
    }
    // Reading into local vectors keeps the network unchanged when a later value fails.
    std::vector<double> w1(w1_.size()), w2(w2_.size());
    const std::size_t count = w1.size() + w2.size();
    std::size_t read = 0;
    for (auto* weights : {&w1, &w2})
        for (double& w : *weights) {
            if (!words.Next(w, problem)) {
                if (problem.empty())
                    problem = words.NextPlace() + ": the text ends after " + std::to_string(read) + " of the " +
                              std::to_string(count) + " weights";
                return refuse(kUnreadable);
            }
            ++read;
        }
    if (warning) *warning = words.Warning(count);
    // Only the current weights are replaced; p1_ and p2_ keep their values and enter the momentum
    // term of the next Learn.
    w1_.swap(w1);
    w2_.swap(w2);
    return kRead;
}

void MlpRunNetwork::LoadWeightsFromChosenFile()
{
    // Cancelling, a file that ReadWeightFile does not deliver, or any answer but Yes ends the loop
    // with the weights the network already had.
    for (;;) {
        ui::CFileDialog dialog(true, "mlp", {}, ui::OFN_HIDEREADONLY, kFilter);
        if (dialog.DoModal() != ui::IDOK) return;
        const std::string path = dialog.GetPathName();
        std::string text, why, warning;
        if (!network::ReadWeightFile(path, text, kMaxWeightFileBytes)) return;
        const WeightFileResult result = ReadWeightText(text, &why, &warning);
        const std::string place = "the weight file \"" + path + "\" at ";
        if (result == kRead) {
            if (!warning.empty())
                platform::MessageBox(("T" + place.substr(1) + warning).c_str(), "Mlp-message",
                                     platform::MB_OK | platform::MB_ICONWARNING);
            return;
        }
        // The place follows the question's own text, so that the person can
        // mend the file.
        const std::string question =
            result == kWrongSizes
                ? "Wrong number weights in this file\nDo you wish to choose a different file?\n\n(" + place + why + ")"
                : "The weights in this file cannot be read (" + place + why +
                      ")\nDo you wish to choose a different file?";
        if (platform::MessageBox(question.c_str(), "Mlp-message", platform::MB_YESNO) != platform::IDYES) return;
    }
}

bool MlpRunNetwork::Finish()
{
    // Not being asked to save and cancelling the dialog both count as success; otherwise the
    // result is that of the save.
    if (writeFlag != 1) return true;
    ui::CFileDialog dialog(false, "mlp", {}, ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT, kFilter);
    if (dialog.DoModal() != ui::IDOK) return true;
    // A file that cannot be written is said to the person; an older one stays.
    return network::SaveWeightFile(dialog.GetPathName(), WeightText(), "Mlp-message");
}

int MlpInit(network::InstanceTables& table, const double* inarr, int inputs, double* outarr, int outputs)
{
    if (!inarr || !outarr || inputs < 12 || outputs < 1) return 1;
    MlpSettings s;
    int readFlag = 0, writeFlag = 0, errorMode = 1;
    int activation = 0, outputType = 0;
    const int maxSize = int(kMaxWeights);
    // The optional error mode is read only when exactly 13 values are passed; otherwise it stays
    // 1.
    if (!network::TruncatedInt(inarr[0], 1, maxSize, s.nIn) || !network::TruncatedInt(inarr[1], 1, maxSize, s.nH) ||
        !network::TruncatedInt(inarr[2], 1, maxSize, s.nOut) ||
        !network::TruncatedInt(inarr[3], INT_MIN, INT_MAX, activation) ||
        !network::TruncatedInt(inarr[4], INT_MIN, INT_MAX, outputType) ||
        !network::TruncatedInt(inarr[10], INT_MIN, INT_MAX, readFlag) ||
        !network::TruncatedInt(inarr[11], INT_MIN, INT_MAX, writeFlag) ||
        (inputs == 13 && !network::TruncatedInt(inarr[12], INT_MIN, INT_MAX, errorMode)))
        return 1;
    s.activation = activation == 1 ? 1 : 0;
    s.outputType = outputType == 1 ? 1 : 0;
    s.learningRate = inarr[5];
    s.momentum = inarr[6];
    s.fillScale = inarr[7];
    s.const1 = inarr[8];
    s.const2 = inarr[9];
    if (!MlpRunNetwork::CheckSettings(s).empty()) return 1;
    auto instance = std::make_unique<MlpRunNetwork>(s);
    // The pointer is taken before the move, since the table owns the instance afterwards.
    MlpRunNetwork* network = instance.get();
    const int id = table.Append(std::move(instance));
    if (id < 0) return 1;
    outarr[0] = id;
    network->readFlag = readFlag;
    network->writeFlag = writeFlag;
    network->errorMode = errorMode;
    // The outcome of loading is not reported: Init succeeds even if the person cancels, and the
    // run starts from the initial weights.
    if (readFlag == 1) network->LoadWeightsFromChosenFile();
    return 0;
}

int MlpRead(network::InstanceTables& table, const double* inarr, int inputs, double* outarr, int outputs, int major)
{
    if (!inarr || !outarr || inputs < 0) return 1;
    const bool several = table.Count() >= 2;
    auto* network = static_cast<MlpRunNetwork*>(table.Select(inarr, inputs));
    if (!network) return 1;
    const MlpSettings& s = network->Settings();
    const long values = long(s.nIn) + s.nOut;
    // With a single instance the leading id is optional and recognised by the count: for 2 inputs
    // and 2 outputs, 5 values include an id and 4 do not. With two or more instances it is
    // required.
    const bool hasId = several || inputs > values;
    if (inputs < values + (hasId ? 1 : 0) || outputs < s.nOut) return 1;
    const double* x = inarr + (hasId ? 1 : 0);
    // Learning comes first because Forward overwrites the net inputs and outputs to which the
    // incoming errors belong; the outputs returned then already reflect the new weights.
    if (major == 1) network->Learn(x, x + s.nIn);
    network->Forward(x);
    for (int k = 0; k < s.nOut; ++k) outarr[k] = network->Output(k);
    return 0;
}

}  // namespace mlp

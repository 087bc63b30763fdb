#pragma once
// The run time of a multilayer perceptron: one hidden layer, sigmoid
// activations, back-propagation with momentum from the errors the model
// feeds back, and the weight file (".mlp").

#include <cstdint>
#include <string>
#include <vector>

#include "MaskDll/networkplugin/networkmodule.h"

namespace mlp {

// The C run time's generator, in explicit 32-bit arithmetic: every
// instance seeds its own, so building a network neither depends on nor
// disturbs the random numbers of the model's thread.
class CRunTimeGenerator {
public:
    explicit CRunTimeGenerator(std::uint32_t seed) : state_(seed) {}
    int Next()
    {
        state_ = state_ * 214013u + 2531011u;
        return int((state_ >> 16) & 0x7FFFu);
    }

private:
    std::uint32_t state_;
};

struct MlpSettings {
    int nIn = 1, nH = 1, nOut = 1;
    int activation = 0;  // 1 bipolar, else unipolar
    int outputType = 0;  // 1 non-linear, else linear
    double learningRate = 0.1, momentum = 0.0, fillScale = 1.0;
    double const1 = 1.0, const2 = 1.0;
};

// At most this many weights per network (each is kept three times).
inline constexpr long kMaxWeights = 1L << 22;

class MlpRunNetwork : public network::RunNetwork {
public:
    // Builds the network with its initial weights; the settings must have
    // passed CheckSettings.
    explicit MlpRunNetwork(const MlpSettings& settings);

    // Empty when the settings can be built, else why not.
    static std::string CheckSettings(const MlpSettings& settings);

    void Forward(const double* x);
    // One learning step with the inputs x and the nOut errors (or targets
    // outside error mode 1).
    void Learn(const double* x, const double* e);
    double Output(int k) const { return y_[std::size_t(k)]; }
    double Activation(double v) const;

    const MlpSettings& Settings() const { return s_; }
    // W1: nH rows of nIn + 1 (the last the threshold); W2: nOut rows of nH + 1.
    double& W1(int i, int j) { return w1_[std::size_t(i) * std::size_t(s_.nIn + 1) + std::size_t(j)]; }
    double& W2(int k, int j) { return w2_[std::size_t(k) * std::size_t(s_.nH + 1) + std::size_t(j)]; }

    // The weight file's text: the three sizes, then W1 and W2 row by row,
    // one value a line with 17 significant digits (which read back exactly).
    std::string WeightText() const;
    // Takes the weights of a file's text. Refused, with the weights left as
    // they were and why naming the place: kWrongSizes when its sizes differ,
    // kUnreadable when a size or a value is missing or is no finite decimal
    // number. Words after the last weight are not read; the warning names
    // the first of them.
    enum WeightFileResult { kRead, kWrongSizes, kUnreadable };
    WeightFileResult ReadWeightText(const std::string& text, std::string* why = nullptr,
                                    std::string* warning = nullptr);

    // At the end of the run: saves the weights when the write flag is 1.
    bool Finish() override;
    // At Init: asks for a weight file until one fits or the person stops.
    void LoadWeightsFromChosenFile();

    int readFlag = 0, writeFlag = 0;
    int errorMode = 1;

private:
    MlpSettings s_;
    std::vector<double> w1_, p1_, n1_, w2_, p2_, n2_;
    std::vector<double> netH_, deltaH_, netO_, y_, deltaO_, e_;
    std::vector<double> stored_;
};

// The run-time functions over the instance table of the module.
int MlpInit(network::InstanceTables& table, const double* inarr, int inputs, double* outarr, int outputs);
int MlpRead(network::InstanceTables& table, const double* inarr, int inputs, double* outarr, int outputs, int major);

}  // namespace mlp

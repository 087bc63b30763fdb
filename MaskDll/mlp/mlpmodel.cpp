#include "MaskDll/mlp/mlpmodel.h"

#include <sstream>

#include "platform/cnumbers.h"

namespace mlp {

using network::BooleanText;
using network::Real13;

MlpNetworkModel::MlpNetworkModel() = default;

std::string MlpNetworkModel::SettingsBlockText() const
{
    std::string text = "/*\n" + MaskSettingString("NetworkName", name);
    text += MaskSettingInt("NrHiddenNeurons", nrHiddenNeurons);
    text += MaskSettingReal("MomentumConstant", momentumConstant);
    text += MaskSettingReal("LearningRate", learningRate);
    text += MaskSettingInt("ActivationFunctionType", activationFunctionType);
    text += MaskSettingInt("OutputType", outputType);
    text += MaskSettingReal("ScalingFactor1", scalingFactor1);
    text += MaskSettingReal("ScalingFactor2", scalingFactor2);
    text += MaskSettingInt("ReadWeights", readWeights);
    text += MaskSettingInt("WriteWeights", writeWeights);
    text += MaskSettingReal("InitialFillScale", initialFillScale);
    text += MaskSettingInt("Discrete", discrete);
    text += MaskSettingInt("InputNumber", int(inputs.size()));
    for (const std::string& input : inputs) text += MaskSettingString("", input).substr(1);
    text += MaskSettingInt("OutputNumber", int(outputs.size()));
    for (const std::string& output : outputs) text += MaskSettingString("", output).substr(1);
    return text + "NetworkEnd\n*/\n";
}

void MlpNetworkModel::ReadSettingsBlock(const std::string& text)
{
    inputs.clear();
    outputs.clear();
    settingsNotes.clear();
    MaskSettingsNotes said;
    MaskSettingsLines lines(text);
    const std::string& line = lines.line;
    const int& at = lines.at;
    bool more = lines.FirstKeyLine();
    // The switches are 0 or 1: another value would be echoed back while the
    // generated code reads it as false.
    const struct {
        const char* key;
        int* value;
        bool flag;
    } ints[] = {{"NrHiddenNeurons", &nrHiddenNeurons, false},
                {"ReadWeights", &readWeights, true},
                {"WriteWeights", &writeWeights, true},
                {"Discrete", &discrete, true}};
    const struct {
        const char* key;
        double* value;
    } reals[] = {{"MomentumConstant", &momentumConstant}, {"LearningRate", &learningRate},
                 {"ScalingFactor1", &scalingFactor1},     {"ScalingFactor2", &scalingFactor2},
                 {"InitialFillScale", &initialFillScale}};
    std::string problem;
    auto say = [&] {
        if (!problem.empty()) said.Say(at, problem + "; the value stays as it was");
    };
    // n name lines; a line without a double quote counts, as described.
    // The count line of the last list, so that a name beyond it is said so.
    std::string lastList;
    int lastListLine = 0, lastCount = 0;
    auto readNames = [&](const std::string& key, std::vector<std::string>& names) {
        int n = 0;
        if (!MaskSettingIntLine(line, n, problem)) {
            say();
            return true;
        }
        if (n < 0) said.Say(at, "expected " + key + " and a count of 0 or more, found " + std::to_string(n));
        const std::string counted = "of the " + std::to_string(n) + " that " + key + " at line " + std::to_string(at) + " counts";
        lastList = key;
        lastListLine = at;
        lastCount = n;
        for (int i = 0; i < n; ++i) {
            if (!lines.Next()) {
                said.Say(at, "the text ends where name " + std::to_string(i + 1) + " of " + key + " belongs");
                return false;
            }
            std::string value;
            const bool quoted = MaskSettingStringValue(line, value);
            if (quoted) names.push_back(value);
            if (!MaskSettingStringLine(line, "", value, problem))
                said.Say(at, "name " + std::to_string(i + 1) + " " + counted + ": " + problem +
                                 (quoted ? "" : "; no name is taken, but the line counts"));
        }
        return true;
    };
    bool known = true;
    while (more && known) {
        const std::string key = MaskSettingKey(line);
        known = false;
        for (const auto& i : ints)
            if (key == i.key) {
                if (i.flag)
                    MaskSettingFlagLine(line, *i.value, problem);
                else
                    MaskSettingIntLine(line, *i.value, problem);
                known = true;
            }
        for (const auto& r : reals)
            if (key == r.key) {
                MaskSettingRealLine(line, *r.value, problem);
                known = true;
            }
        if (key == "NetworkName") {
            std::string value = name;
            if (!MaskSettingStringLine(line, "NetworkName", value, problem)) said.Say(at, problem);
            problem.clear();
            if (MaskSettingStringValue(line, value)) name = value;  // an open quote takes the rest, as described
            known = true;
        } else if (key == "ActivationFunctionType" || key == "OutputType") {
            int value = 0;
            if (MaskSettingIntLine(line, value, problem)) {
                (key == "OutputType" ? outputType : activationFunctionType) = value != 0;
                if (value != 0 && value != 1)
                    problem = "expected " + key + " 0 or 1, found " + std::to_string(value) + " (read as 1)";
            }
            known = true;
        }
        if (known) {
            said.Seen(key, at);
            say();
        } else if (key == "InputNumber" || key == "OutputNumber") {
            said.Seen(key, at);
            if (!readNames(key, key == "InputNumber" ? inputs : outputs)) {
                more = false;
                break;
            }
            known = true;
        }
        if (known) more = lines.Next();
    }
    // A text without a block (a block written by hand elsewhere) is no slip.
    if (said.seen.empty() && !MaskSettingOpening(lines.first) && MaskSettingKey(lines.first) != "NetworkName") return;
    if (!MaskSettingOpening(lines.first))
        said.notes.insert(said.notes.begin(), "line 1: expected \"/*\", found " + MaskSettingQuoted(lines.first));
    const int end = at;
    const std::vector<std::string> stop = MaskSettingWords(line);
    if (!more) {
        said.Say(at, "the text ends where NetworkEnd belongs");
    } else if (stop.size() == 1 && stop[0] == "NetworkEnd") {
        const bool closed = lines.Next() && MaskSettingWords(line) == std::vector<std::string>{"*/"};
        if (!closed) said.Say(at, "expected \"*/\" after NetworkEnd, found " + MaskSettingQuoted(line));
    } else {
        const bool name = !stop.empty() && stop[0][0] == '"' && !lastList.empty();
        said.Say(at, "expected a key of the settings or NetworkEnd, found " + MaskSettingQuoted(line) +
                         (name ? " (a name beyond the " + std::to_string(lastCount) + " that " + lastList +
                                     " at line " + std::to_string(lastListLine) + " counts)"
                               : std::string()) +
                         "; the settings are read no further");
    }
    said.Missing({"NetworkName", "NrHiddenNeurons", "MomentumConstant", "LearningRate", "ActivationFunctionType",
                  "OutputType", "ScalingFactor1", "ScalingFactor2", "ReadWeights", "WriteWeights", "InitialFillScale",
                  "Discrete", "InputNumber", "OutputNumber"},
                 end);
    settingsNotes = said.notes;
}

void MlpNetworkModel::SetImplementationText(const std::string& text)
{
    implementationText = text;
    ReadSettingsBlock(text);
}

std::string MlpNetworkModel::GenerateTypeText()
{
    std::string text = "type MlpNetwork\n";
    if (!inputs.empty() || !outputs.empty()) text += "ports\n";
    for (const std::string& input : inputs) text += "signal in " + input + ";\n";
    for (const std::string& output : outputs) text += "signal out " + output + ";\n";
    for (const std::string& output : outputs) text += "signal in " + output + "_error;\n";
    typeText = text + "end;\n";
    return typeText;
}

std::string MlpNetworkModel::GenerateImplementationText(const std::string& moduleName)
{
    const int nIn = int(inputs.size());
    const int nOut = int(outputs.size());
    std::string text = SettingsBlockText();
    text += platform::StringFormatC(
        "// This is a generated submodel, representing a Mlp Network.\n// Do NOT edit this file by hand !!!\n// The "
        "sequence of the variables declared in this model is crucial\n// to the good working of this Mlp "
        "nework.\nparameters\n\tinteger\tnr_hidden = %d;\n\treal\tlearning_rate = %s;\n\tboolean readWeights = "
        "%s;\n\tboolean writeWeights = %s;\nvariables\n\treal hidden temp_output;\n\treal hidden "
        "delayed_error[%d];\n\treal hidden initInputs[12];\n\treal hidden readInputs[%d];\n\tinteger hidden mlpId;\n",
        nrHiddenNeurons, Real13(learningRate).c_str(), BooleanText(readWeights), BooleanText(writeWeights), nOut,
        nIn + nOut + 1);
    if (nOut > 1)
        text += platform::StringFormatC("\treal hidden outputArray[%d];\n\treal hidden total_error[%d];\n", nOut, nOut);
    text += platform::StringFormatC(
        "initialequations\n\tinitInputs[1] = %d;\n\tinitInputs[2] = nr_hidden;\n\tinitInputs[3] = "
        "%d;\n\tinitInputs[4] = %d;\n\tinitInputs[5] = %d;\n\tinitInputs[6] = learning_rate;\n\tinitInputs[7] = "
        "%s;\n\tinitInputs[8] = %s;\n\tinitInputs[9] = %s;\n\tinitInputs[10] = %s;\n\tinitInputs[11] = "
        "readWeights;\n\tinitInputs[12] = writeWeights;\n",
        nIn, nOut, activationFunctionType, outputType, Real13(momentumConstant).c_str(),
        Real13(initialFillScale).c_str(), Real13(scalingFactor1).c_str(), Real13(scalingFactor2).c_str());
    text += "\tmlpId = dll('" + moduleName + "', 'MlpInit', initInputs);\nequations\n";

    std::string error;
    if (nOut == 1) {
        error = outputs[0] + "_error";
    } else {
        error = "[";
        for (int k = 0; k < nOut; ++k) error += (k ? "; " : "") + outputs[std::size_t(k)] + "_error";
        error += "]";
        text += "   total_error = " + error + ";\n";
        error = "total_error";
    }
    std::string readList;
    for (const std::string& input : inputs) readList += input + ";\n\t\t\t\t\t";
    for (int k = 1; k <= nOut; ++k)
        readList += platform::StringFormatC(k < nOut ? "delayed_error[%d];\n\t\t\t\t\t" : "delayed_error[%d]", k);
    const char* delay = discrete == 1 ? "previous" : "dly";
    text += std::string("\tdelayed_error = ") + delay + "(" + error + ",0);\n\treadInputs = [ mlpId;\n\t\t\t\t\t\t" +
            readList + " ];\n";
    if (nOut == 1) {
        text += "\t" + outputs[0] + " = dll('" + moduleName + "', 'MlpRead', readInputs);\n";
    } else {
        text += "\toutputArray = dll('" + moduleName + "', 'MlpRead', readInputs);\n";
        for (int k = 0; k < nOut; ++k)
            text += platform::StringFormatC("\t%s = outputArray[%d];\n", outputs[std::size_t(k)].c_str(), k + 1);
    }
    implementationText = text;
    return text;
}

namespace {

// A small network: one column of inputs, three hidden neurons, one column
// of outputs, every neuron of a layer joined to every one of the next.
std::string NetworkIcon(int nIn, int nOut)
{
    auto column = [](int n, double x) {
        std::vector<std::pair<double, double>> at;
        for (int i = 0; i < n; ++i) at.push_back({x, n == 1 ? 15.0 : 7.0 + 16.0 * i / (n - 1)});
        return at;
    };
    const auto in = column(nIn, 5.0), hidden = column(3, 15.0), out = column(nOut, 25.0);
    std::string text = " icon bg\n  figures\n\trectangle 0 0 30 30 fill 15132390;\n";
    auto join = [&](const auto& from, const auto& to) {
        for (const auto& a : from)
            for (const auto& b : to)
                text += platform::StringFormatC("\tline %g %g %g %g color 8421504;\n", a.first, a.second, b.first, b.second);
    };
    join(in, hidden);
    join(hidden, out);
    for (const auto* layer : {&in, &hidden, &out})
        for (const auto& c : *layer)
            text += platform::StringFormatC("\tellipse %g %g %g %g fill %d;\n", c.first - 2.0, c.second - 2.0,
                                            c.first + 2.0, c.second + 2.0, layer == &hidden ? 16711680 : 255);
    return text + " end;\n";
}

}  // namespace

std::string MlpNetworkModel::IconText() const
{
    return NetworkIcon(inputs.size() > 1 ? 3 : 1, outputs.size() > 1 ? 3 : 1);
}

}  // namespace mlp

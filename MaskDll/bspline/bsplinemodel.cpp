#include "MaskDll/bspline/bsplinemodel.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/cnumbers.h"

namespace bspline {

using network::BooleanText;
using network::Real13;

// ---- Regions ----

BSplineRegionModel::BSplineRegionModel(int splines, double lower, double upper)
    : splines_(splines < 1 ? 1 : splines), lower_(lower), upper_(std::max(lower, upper))
{
}

void BSplineRegionModel::SetLower(double lower)
{
    lower_ = lower;
    if (lower_ > upper_) upper_ = lower_;
}

void BSplineRegionModel::SetUpper(double upper)
{
    upper_ = upper;
    if (upper_ < lower_) lower_ = upper_;
}

void RealignRegions(std::vector<BSplineRegionModel>& regions, std::size_t edited)
{
    for (std::size_t i = edited + 1; i < regions.size(); ++i) regions[i].SetLower(regions[i - 1].Upper());
    for (std::size_t i = edited; i-- > 0;) regions[i].SetUpper(regions[i + 1].Lower());
}

void AddRegion(std::vector<BSplineRegionModel>& regions)
{
    if (regions.empty()) {
        regions.emplace_back(100, 0.0, 100.0);
        return;
    }
    const BSplineRegionModel last = regions.back();
    regions.emplace_back(last.NumberOfSplines(), last.Upper(), last.Upper() + (last.Upper() - last.Lower()));
}

void DeleteRegion(std::vector<BSplineRegionModel>& regions, std::size_t index)
{
    if (index >= regions.size()) return;
    if (index > 0 && index + 1 < regions.size()) regions[index - 1].SetUpper(regions[index + 1].Lower());
    regions.erase(regions.begin() + std::ptrdiff_t(index));
}

void SplitRegion(std::vector<BSplineRegionModel>& regions, std::size_t index)
{
    if (index >= regions.size()) return;
    BSplineRegionModel& r = regions[index];
    const double lower = r.Lower(), upper = r.Upper(), middle = (lower + upper) / 2;
    const int half = std::max(1, r.NumberOfSplines() / 2);
    r = BSplineRegionModel(half, lower, middle);
    regions.insert(regions.begin() + std::ptrdiff_t(index) + 1, BSplineRegionModel(half, middle, upper));
}

// ---- Network ----

BSplineNetworkModel::BSplineNetworkModel() { AddInput(); }

void BSplineNetworkModel::AddInput()
{
    BSplineInputModel input;
    input.name = "Input" + std::to_string(inputs.size() + 1);
    inputs.push_back(input);
}

void BSplineNetworkModel::CopyFrom(const BSplineNetworkModel& o)
{
    name = o.name;
    inputs = o.inputs;
    networkOrder = o.networkOrder;
    learningRate = o.learningRate;
    onlineLearning = o.onlineLearning;
    regularization = o.regularization;
    regularizationWidth = o.regularizationWidth;
    loadWeights = o.loadWeights;
    saveWeights = o.saveWeights;
    discrete = o.discrete;
    inputSelectLearn = o.inputSelectLearn;
}

bool BSplineNetworkModel::SameSettings(const BSplineNetworkModel& o) const
{
    return name == o.name && inputs == o.inputs && networkOrder == o.networkOrder && learningRate == o.learningRate &&
           onlineLearning == o.onlineLearning && regularization == o.regularization &&
           regularizationWidth == o.regularizationWidth && loadWeights == o.loadWeights &&
           saveWeights == o.saveWeights && discrete == o.discrete && inputSelectLearn == o.inputSelectLearn;
}

std::string BSplineNetworkModel::SettingsBlockText() const
{
    std::string text = "/*\n" + MaskSettingString("NetworkName", name);
    text += MaskSettingInt("NetworkOrder", networkOrder);
    text += MaskSettingReal("LearningRate", learningRate);
    text += MaskSettingInt("OnlineLearning", onlineLearning);
    text += MaskSettingInt("Regularization", regularization);
    text += MaskSettingReal("RegularizationWidth", regularizationWidth);
    text += MaskSettingInt("LoadWeights", loadWeights);
    text += MaskSettingInt("SaveWeights", saveWeights);
    text += MaskSettingInt("Discrete", discrete);
    text += MaskSettingInt("InputSelectLearn", inputSelectLearn);
    text += MaskSettingInt("InputNumber", int(inputs.size()));
    for (const BSplineInputModel& input : inputs) {
        text += MaskSettingString("InputName", input.name);
        text += MaskSettingInt("RegionNumber", int(input.regions.size()));
        for (const BSplineRegionModel& r : input.regions) {
            text += MaskSettingReal("Lower", r.Lower());
            text += MaskSettingReal("Upper", r.Upper());
            text += MaskSettingInt("NumberOfSplines", r.NumberOfSplines());
            text += "RegionEnd\n";
        }
        text += "InputEnd\n";
    }
    return text + "NetworkEnd\n*/\n";
}

void BSplineNetworkModel::ReadSettingsBlock(const std::string& text)
{
    inputs.clear();
    settingsNotes.clear();
    MaskSettingsNotes said;
    std::istringstream in(text);
    std::string line;
    int at = 1;
    // Blank lines carry nothing and are passed over, so that they cannot
    // stand for regions.
    auto next = [&] {
        while (MaskSettingReadLine(in, line)) {
            ++at;
            if (line.find_first_not_of(" \t\r") != std::string::npos) return true;
        }
        ++at;
        line.clear();
        return false;
    };
    MaskSettingReadLine(in, line);  // the "/*" line
    const std::string first = line;
    std::string problem;
    auto say = [&] {
        if (!problem.empty()) said.Say(at, problem + "; the value stays as it was");
        problem.clear();
    };
    // The line where an exact word belongs (RegionEnd, InputEnd, NetworkEnd).
    auto expectWord = [&](bool there, const char* word) {
        if (!there)
            said.Say(at, std::string("the text ends where ") + word + " belongs");
        else if (MaskSettingWords(line) != std::vector<std::string>{word})
            said.Say(at, std::string("expected ") + word + ", found " + MaskSettingQuoted(line));
    };
    // Said at the end of every reading but a text without a block.
    auto finish = [&](int end) {
        if (said.seen.empty() && !MaskSettingOpening(first) && MaskSettingKey(first) != "NetworkName") return;
        if (!MaskSettingOpening(first))
            said.notes.insert(said.notes.begin(), "line 1: expected \"/*\", found " + MaskSettingQuoted(first));
        said.Missing({"NetworkName", "NetworkOrder", "LearningRate", "OnlineLearning", "Regularization",
                      "RegularizationWidth", "LoadWeights", "SaveWeights", "Discrete", "InputSelectLearn",
                      "InputNumber"},
                     end);
        settingsNotes = said.notes;
    };
    bool more = next();
    // The switches are 0 or 1: another value would be echoed back while the
    // generated code reads it as one of the two.
    const struct {
        const char* key;
        int* value;
        bool flag;
    } ints[] = {{"NetworkOrder", &networkOrder, false},    {"OnlineLearning", &onlineLearning, true},
                {"Regularization", &regularization, true}, {"LoadWeights", &loadWeights, true},
                {"SaveWeights", &saveWeights, true},       {"Discrete", &discrete, true},
                {"InputSelectLearn", &inputSelectLearn, true}};
    while (more) {
        const std::string key = MaskSettingKey(line);
        bool known = false;
        for (const auto& i : ints)
            if (key == i.key) {
                if (i.flag)
                    MaskSettingFlagLine(line, *i.value, problem);
                else
                    MaskSettingIntLine(line, *i.value, problem);
                known = true;
            }
        if (key == "LearningRate" || key == "RegularizationWidth") {
            MaskSettingRealLine(line, key == "LearningRate" ? learningRate : regularizationWidth, problem);
            known = true;
        } else if (key == "NetworkName") {
            std::string value;
            if (!MaskSettingStringLine(line, "NetworkName", value, problem)) said.Say(at, problem);
            problem.clear();
            if (MaskSettingStringValue(line, value)) name = value;  // an open quote takes the rest, as described
            known = true;
        }
        if (!known) break;
        said.Seen(key, at);
        say();
        more = next();
    }
    const int keysEnd = at;
    int count = 0;
    if (!more) {
        said.Say(at, "the text ends where InputNumber belongs");
        return finish(keysEnd);
    }
    if (MaskSettingKey(line) != "InputNumber") {
        said.Say(at, "expected a key of the settings or InputNumber, found " + MaskSettingQuoted(line) +
                         "; the settings are read no further");
        return finish(keysEnd);
    }
    said.Seen("InputNumber", at);
    if (!MaskSettingIntLine(line, count, problem)) {
        said.Say(at, problem + "; no input is read");
        return finish(keysEnd);
    }
    const int countLine = at;
    for (int i = 0; i < count; ++i) {
        const std::string which = "input " + std::to_string(i + 1) + " of the " + std::to_string(count) +
                                  " that InputNumber at line " + std::to_string(countLine) + " counts";
        if (!next()) {
            said.Say(at, "the text ends where InputName of " + which + " belongs");
            return finish(keysEnd);
        }
        if (MaskSettingKey(line) != "InputName") {
            said.Say(at, "expected InputName of " + which + ", found " + MaskSettingQuoted(line) +
                             "; the settings are read no further");
            return finish(keysEnd);
        }
        BSplineInputModel input;
        input.regions.clear();
        if (!MaskSettingStringLine(line, "InputName", input.name, problem)) said.Say(at, problem);
        problem.clear();
        MaskSettingStringValue(line, input.name);
        int regions = 0;
        const bool counted = next() && MaskSettingKey(line) == "RegionNumber";
        if (!counted || !MaskSettingIntLine(line, regions, problem)) {
            said.Say(at, counted ? problem + "; no region is read"
                                 : "expected RegionNumber, found " + MaskSettingQuoted(line) +
                                       "; the settings are read no further");
            inputs.push_back(input);
            return finish(keysEnd);
        }
        const int regionsLine = at;
        bool endRead = false;
        for (int r = 0; r < regions; ++r) {
            int splines = 10;
            double lower = 0.0, upper = 100.0;
            // Lower, Upper, NumberOfSplines in this order, then the RegionEnd
            // line; a key out of place ends the region. A region begins only
            // at its Lower line: any other line ends the input's regions and
            // stands for its InputEnd line, so a count larger than the
            // regions written makes no regions of the lines after them.
            const std::string region = "region " + std::to_string(r + 1) + " of the " + std::to_string(regions) +
                                       " that RegionNumber at line " + std::to_string(regionsLine) + " counts";
            if (!next()) {
                said.Say(at, "the text ends where Lower of " + region + " belongs");
                break;
            }
            if (MaskSettingKey(line) != "Lower") {
                said.Say(at, "expected Lower of " + region + ", found " + MaskSettingQuoted(line) +
                                 " (read as the input's InputEnd line)");
                endRead = true;
                break;
            }
            MaskSettingRealLine(line, lower, problem);
            say();
            bool whole = false;
            if (next() && MaskSettingKey(line) == "Upper") {
                MaskSettingRealLine(line, upper, problem);
                say();
                if (next() && MaskSettingKey(line) == "NumberOfSplines") {
                    MaskSettingIntLine(line, splines, problem);
                    say();
                    expectWord(next(), "RegionEnd");
                    whole = true;
                }
            }
            if (!whole)
                said.Say(at, "expected the keys of " + region + " in their order, found " + MaskSettingQuoted(line) +
                                 " (read as its RegionEnd line)");
            BSplineRegionModel region1;
            region1.SetRaw(splines, lower, upper);
            input.regions.push_back(region1);
            if (!in.good() && line.empty()) break;
        }
        inputs.push_back(input);
        if (!endRead) expectWord(next(), "InputEnd");  // the InputEnd line
    }
    expectWord(next(), "NetworkEnd");  // the NetworkEnd line
    const std::vector<std::string> closing = next() ? MaskSettingWords(line) : std::vector<std::string>{};
    if (closing != std::vector<std::string>{"*/"})
        said.Say(at, "expected \"*/\" after NetworkEnd, found " + MaskSettingQuoted(line));
    finish(keysEnd);
}

void BSplineNetworkModel::SetImplementationText(const std::string& text)
{
    implementationText = text;
    ReadSettingsBlock(text);
}

std::string BSplineNetworkModel::GenerateTypeText()
{
    std::string text = "type BSplineNetwork\n ports\nsignal in error;\n";
    for (const BSplineInputModel& input : inputs) text += "signal in " + input.name + ";\n";
    if (inputSelectLearn) text += "signal in learnSelectInput;\n";
    typeText = text + "signal out output;\nend;\n";
    return typeText;
}

std::string BSplineNetworkModel::GenerateImplementationText(const std::string& module)
{
    const int n = int(inputs.size());
    std::string text = SettingsBlockText();
    text += "// This is a generated submodel, representing a BSpline Network.\n// Do NOT edit this file by hand !!!\n"
            "// The sequence of the variables declared in this model is crucial\n// to the good working of this "
            "BSpline nework.\nparameters\n\treal\tlearning_rate = " +
            Real13(learningRate) + ";\n\tinteger\tnetwork_order = " + std::to_string(networkOrder) +
            ";\n\tboolean online_learning = " + BooleanText(onlineLearning) + ";\n\tboolean regularization = " +
            BooleanText(regularization) + ";\n\treal regularization_width = " + Real13(regularizationWidth) +
            ";\n\tboolean load_weights = " + BooleanText(loadWeights) + ";\n\tboolean save_weights = " +
            BooleanText(saveWeights) + ";\n\tstring bsplinename = '" + name +
            "';\nvariables\n\treal hidden temp_output;\n\treal hidden delayed_error;\n\treal hidden bsplineId;\n\treal "
            "hidden dummy;\n";
    std::vector<std::string> init{std::to_string(n),         "network_order",        "learning_rate",
                                  "online_learning",         "regularization",       "regularization_width",
                                  "load_weights",            "save_weights"};
    for (const BSplineInputModel& input : inputs) {
        init.push_back(std::to_string(input.regions.size()));
        if (!input.regions.empty()) init.push_back(Real13(input.regions.front().Lower()));
        for (const BSplineRegionModel& r : input.regions) {
            init.push_back(std::to_string(r.NumberOfSplines()));
            init.push_back(Real13(r.Upper()));
        }
    }
    text += platform::StringFormatC(
        "\n\treal hidden initInputs[%d];\n\treal hidden readInputs[%d];\n\treal hidden nameInput[2];\ninitialequations\n\n",
        int(init.size()), n + (inputSelectLearn ? 4 : 3));
    for (std::size_t i = 0; i < init.size(); ++i)
        text += "\tinitInputs[" + std::to_string(i + 1) + "] = " + init[i] + ";\n";
    text += "\n\tbsplineId = dll('" + module + "', 'BSplineInit', initInputs);\n\tnameInput = [bsplineId;\n\t\t\t\t"
            "bsplinename];\n\tdummy = dll('" + module + "', 'SetBSplineName', nameInput);";
    if (inputSelectLearn) text += "\n\tdummy = dll('" + module + "', 'BSplineSetInputSelectsUpdate', bsplineId);";
    text += "\n";
    text += std::string("\nequations\n\tdelayed_error = ") + (discrete == 1 ? "previous" : "dly") + "(error, 0);\n\n";
    text += "\treadInputs = [ bsplineId;\n\t\t\t\t\ttime;\n\t\t\t\t\tdelayed_error;\n";
    for (int i = 0; i < n; ++i) {
        text += "\t\t\t\t\t" + inputs[std::size_t(i)].name;
        if (i + 1 < n)
            text += ";\n";
        else if (inputSelectLearn)
            text += ";\n\t\t\t\t\tlearnSelectInput";
    }
    text += "];\n";
    text += "\n\toutput = dll('" + module + "', 'BSplineRead', readInputs);\n";
    implementationText = text;
    return text;
}

std::string BSplineNetworkModel::IconText() const
{
    std::string text = "icon bg\n  figures\n\trectangle 0 0 30 30 fill 12632256;\n\tline 3 26 28 26 color 255;\n"
                       "\tline 3 26 3 3 color 255;";
    if (networkOrder == 1) {
        // Six blocks.
        for (int i = 0; i < 6; ++i)
            text += platform::StringFormatC("\n\trectangle %d %d %d %d fill 8388608;", 4 + 4 * i, 26 - (6 + 3 * (i % 3)),
                                            7 + 4 * i, 26);
    } else if (networkOrder == 2) {
        // Seven triangles, each filled and outlined.
        for (int i = 0; i < 7; ++i) {
            const double x = 4 + 3.5 * i;
            text += platform::StringFormatC("\n\tpolygon %g 26 %g 12 %g 26 fill 16744448;\n\tline %g 26 %g 12 %g 26;",
                                            x, x + 3.5, x + 7, x, x + 3.5, x + 7);
        }
    } else {
        // Three overlapping rows of humps.
        for (int row = 0; row < 3; ++row)
            for (int i = 0; i < 4; ++i) {
                const double x = 4 + 6 * i + 2 * row;
                text += platform::StringFormatC("\n\tspline %g 26 %g 14 %g 14 %g 26 color %d;", x, x + 3, x + 6, x + 9,
                                                row == 0 ? 16711680 : row == 1 ? 32768 : 128);
            }
    }
    return text + "\n end;";
}

}  // namespace bspline

// Every line of a full model file (.l) and of a full older experiment set
// (.p, .r, .mr) mutated: deleted, doubled, swapped with the next, cut, with
// text appended, each number replaced by 1e400, nan, nothing, 0x10 and 1,5.
// Each mutant is refused with an error naming its line, read with a warning
// naming where the reading went by count, or read to the same model and
// run; the only others are two lines of one kind swapped (two entries or
// two instructions: another model as good) and, in a set, a line whose
// deletion the format allows.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/methods/integrationmethod.h"
#include "kernel/simulator.h"
#include "modelfiletest.h"
#include "platform/tests/linemutants.h"
#include "simulator/app/messagelog.h"
#include "simulator/experiment/experimentexports.h"
#include "simulator/model/model.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/tables.h"
#include "simulator/multirun/multiplerun.h"
#include "simulator/multirun/multirunparameter.h"
#include "simulator/multirun/multirunsettings.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/curvedata.h"
#include "simulator/plots/graphplot.h"
#include "simulator/plots/plottables.h"
#include "simulator/simulatorexports.h"
#include "simulatortest.h"

namespace {

using linemutants::Mutant;

// Cooling with every section a model file has: T' = -k (T - Ta) + 0 * t.
const char* const kModel =
    "Model cooling version 1\n"
    "#DParam 2\n"
    "#real k\n"
    "#real Ta\n"
    "#DIncond 1\n"
    "#real T0\n"
    "#DVariable 2\n"
    "#real excess\n"
    "#real start\n"
    "#Dstate_ind 1\n"
    "#real T\n"
    "#DRate_ind 1\n"
    "#real dT\n"
    "#DUnnamed 2\n"
    "#real\n"
    "#real\n"
    "#EInitial 1\n"
    "mul V1 P1 2\n"
    "#Einputs 1\n"
    "tim U1\n"
    "#Edynamic 4\n"
    "sub U0 s0 P1\n"
    "mul U0 U0 P0\n"
    "mul R0 U0 -1\n"
    "mul U1 U1 0\n"
    "#Eoutputs 1\n"
    "sub V0 s0 P1\n";

const char* const kNames[] = {"k", "Ta", "T0", "excess", "start", "T", "dT"};

class OldFileMutants : public simtest::ModelFileTest {
protected:
    // What the model is after a run of 20 steps from the given values (or
    // after the set's load): each named cell, the run settings and the
    // multiple-run settings, as text.
    std::string State(bool setValues, bool runSettings = true)
    {
        std::ostringstream out;
        out.precision(17);
        Model& m = *ModelFromIndex(model);
        if (setValues)
            for (const auto& [name, value] : {std::pair{"k", 0.5}, {"Ta", 20.0}, {"T0", 90.0}})
                if (double* cell = GetMemorySpace(model, name)) *cell = value;
        for (const char* name : kNames) {
            const double* cell = GetMemorySpace(model, name);
            out << name << "=" << (cell ? *cell : -12345.0) << " ";
        }
        Simulator& engine = *SimulatorFromIndex(sim);
        if (runSettings)
            out << "\nrun " << engine.startTime << " " << engine.finishTime << " " << engine.outputAfterEach << " "
            << engine.outputAfterEachTime << " method " << (engine.GetIntegrationMethod() ? engine.GetIntegrationMethod()->GetName() : "-");
        if (CMultipleRun* run = m.GetMultipleRun(); run && run->settings) {
            const CMultipleRunSettings& s = *run->settings;
            out << "\nseries " << s.Steps << " " << s.CopyFromStates << " " << s.resultVariableName << " "
                << s.Tolerance << " " << s.runType << " " << s.optimizationMethod;
            for (const auto& p : s.parameters)
                out << " [" << p->GetMinimum() << " " << p->GetMaximum() << " " << p->IsLinear() << "]";
        }
        // The plot of the set's plot file: each curve's variables, bounds,
        // scalings, colour, line style and label.
        if (!m.GetGraphPlots().empty())
            if (GraphPlot* g = GraphPlotFromIndex(m.GetGraphPlots().back()))
                for (const auto& c : g->GetCurves()) {
                    std::string x, y;
                    if (c->GetXData()) c->GetXData()->GetVariableName(x);
                    if (c->GetYData()) c->GetYData()->GetVariableName(y);
                    out << "\ncurve " << x << " " << c->GetXAxis()->GetMinimum() << " " << c->GetXAxis()->GetMaximum()
                        << " " << c->GetXAxis()->GetScaling() << " " << y << " " << c->GetYAxis()->GetMinimum() << " "
                        << c->GetYAxis()->GetMaximum() << " " << c->GetYAxis()->GetScaling() << " "
                        << c->GetLineColor() << " " << c->GetLineStyle() << " '" << c->GetYAxis()->GetLabel() << "'";
                }
        if (setValues) {
            EXPECT_EQ(InitializeSimulatorTime(sim, 0.0, 1.0), 1);
            for (int i = 0; i < 20 && engine.OneSimulationStep(); ++i) {
            }
            out << "\nafter";
            for (const char* name : kNames) {
                const double* cell = GetMemorySpace(model, name);
                out << " " << (cell ? *cell : -12345.0);
            }
        }
        return out.str();
    }

    // The errors of the last load and the warnings logged since the marker.
    struct Said {
        std::vector<std::string> errors, warnings;
    };
    int marker = 0;
    void Mark() { PostLogInfo(("mutant " + std::to_string(++marker)).c_str()); }
    Said Heard()
    {
        Said said;
        for (int i = 0; i < GetModelErrorCount(model); ++i) said.errors.push_back(GetModelError(model, i));
        LogSnapshot log;
        EXPECT_TRUE(GetLogSnapshot(log));
        const std::string key = "mutant " + std::to_string(marker) + "\r\n";
        const std::size_t from = log.text.rfind(key);
        std::istringstream lines(from == std::string::npos ? std::string() : log.text.substr(from + key.size()));
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("Warning: ", 0) == 0) said.warnings.push_back(line);
        return said;
    }
};

// Whether the mutant swaps two lines of one kind: two declarations or two
// instructions (neither a header nor a count).
bool SwapsLinesOfOneKind(const Mutant& m, const std::vector<std::string>& lines)
{
    if (m.what != "swapped with the next") return false;
    const std::string& a = lines[static_cast<std::size_t>(m.line - 1)];
    const std::string& b = lines[static_cast<std::size_t>(m.line)];
    auto kind = [](const std::string& l) {
        if (l.rfind("#real", 0) == 0) return 1;
        if (l.rfind("#D", 0) == 0 || l.rfind("#E", 0) == 0) return 0;
        return 2;
    };
    return kind(a) != 0 && kind(a) == kind(b);
}

bool NamesNear(const std::vector<std::string>& texts, const Mutant& m, int before, int after)
{
    for (const std::string& t : texts)
        for (int line = m.line - before; line <= m.line + after; ++line)
            if (linemutants::NamesLine(t, line)) return true;
    return false;
}

TEST_F(OldFileMutants, EveryMutatedLineOfAModelFileIsRefusedOrReadTheSame)
{
    ASSERT_EQ(Load(kModel), 1);
    const std::string expected = State(true, false);
    const std::vector<std::string> lines = linemutants::Lines(kModel);
    int refused = 0;
    for (const Mutant& m : linemutants::Mutants(kModel)) {
        SCOPED_TRACE("line " + std::to_string(m.line) + " " + m.what + ": " + lines[m.line - 1]);
        Mark();
        const int loaded = Load(m.text);
        const Said said = Heard();
        if (!loaded) {
            ++refused;
            const bool moved = m.what == "deleted" || m.what == "doubled" || m.what == "swapped with the next";
            // A line that goes or moves is found where the words no longer
            // fit, up to a section's end, which names its header's line.
            EXPECT_TRUE(NamesNear(said.errors, m, moved ? 12 : 0, moved ? 5 : 0))
                << (said.errors.empty() ? std::string("no error") : said.errors.back());
            continue;
        }
        if (SwapsLinesOfOneKind(m, lines)) continue;
        EXPECT_EQ(State(true, false), expected);
    }
    EXPECT_GT(refused, 100);
}

// The set as the older generation wrote it, for the model above.
const char* const kParameters = "Korvex parameters version 2\n#DParam\nk 0.5\nTa 20\n#DIncond\nT0 90\n";
// Two curves: the first with a label word after its block, the second
// with its label flag set and its label word on the line.
const char* const kPlot =
    "Korvex plot version 2\n#Oxaxis\n#Otime 0 10 0\n#Oyaxis 0 T 0 100 1 1 0 3 0\nT\n"
    "#Oyaxis 0 excess -5 50 2 0 0 2 1 Excess_over_Ta\n";
const char* const kRunSpecs =
    "Korvex run specifications version 2\n0\nstart time 0\nfinish time 10\n#Tstep 0.05\n#Tcomint 1 0.5\n";
const char* const kMultipleRuns =
    "Korvex multiple run 2\n5 0 parameters 2\nk\n0 0 0.1 0.5 linear\nTa\n0 0 10 30 logarithmic\n0 0 0 T\n"
    "1e-06 1 3\n";

TEST_F(OldFileMutants, EveryMutatedLineOfAnOlderSetIsRefusedWarnedOrReadTheSame)
{
    ASSERT_EQ(Load(kModel), 1);
    const std::string base = file.substr(0, file.size() - 2) + "_set.";
    auto write = [&](const char* extension, const std::string& text) { std::ofstream(base + extension) << text; };
    auto load = [&](const std::string& p, const std::string& u, const std::string& r, const std::string& mr) {
        write("p", p);
        write("u", u);
        write("r", r);
        write("mr", mr);
        return LoadExperiment(model, (base + "p").c_str());
    };
    ASSERT_EQ(load(kParameters, kPlot, kRunSpecs, kMultipleRuns), 1) << simtest::LastLogLine();
    const std::string expected = State(false);
    const struct {
        const char* extension;
        const char* text;
    } files[] = {{"p", kParameters}, {"u", kPlot}, {"r", kRunSpecs}, {"mr", kMultipleRuns}};
    int refused = 0, warned = 0;
    for (const auto& f : files) {
        const std::vector<std::string> lines = linemutants::Lines(f.text);
        for (const Mutant& m : linemutants::Mutants(f.text)) {
            SCOPED_TRACE(std::string(".") + f.extension + " line " + std::to_string(m.line) + " " + m.what + ": " +
                         lines[m.line - 1]);
            // Each load starts from the model's own values.
            for (const char* name : {"k", "Ta", "T0"}) *GetMemorySpace(model, name) = 0.0;
            ASSERT_EQ(load(kParameters, kPlot, kRunSpecs, kMultipleRuns), 1);
            Mark();
            const int loaded = load(f.extension == std::string("p") ? m.text : kParameters,
                                    f.extension == std::string("u") ? m.text : kPlot,
                                    f.extension == std::string("r") ? m.text : kRunSpecs,
                                    f.extension == std::string("mr") ? m.text : kMultipleRuns);
            const Said said = Heard();
            const bool moved = m.what == "deleted" || m.what == "doubled" || m.what == "swapped with the next";
            if (loaded != 1 || !said.errors.empty()) {
                ++refused;
                // The refusal, or the warning of the reading by count that
                // led to it, names the line.
                std::vector<std::string> told = said.errors;
                told.insert(told.end(), said.warnings.begin(), said.warnings.end());
                EXPECT_TRUE(NamesNear(told, m, moved ? 1 : 0, moved ? 3 : 0))
                    << (said.errors.empty() ? std::string("no error") : said.errors.front());
                continue;
            }
            const std::string state = State(false);
            if (state == expected) continue;
            // A curve's label word after its block may be left out, and so
            // may the last curve (nothing counts the curves).
            if (m.what == "deleted" && f.extension == std::string("u") &&
                (lines[m.line - 1] == "T" || m.line == static_cast<int>(lines.size())))
                continue;
            // Entries of a section swapped, a value read from the next
            // line by count: said with its place.
            if (!said.warnings.empty()) {
                ++warned;
                EXPECT_TRUE(NamesNear(said.warnings, m, 1, 6)) << said.warnings.front();
                continue;
            }
            ADD_FAILURE() << "read silently to another state:\n" << state << "\nexpected:\n" << expected;
        }
    }
    EXPECT_GT(refused, 50);
    EXPECT_GE(warned, 3);
    for (const char* extension : {"p", "r", "mr", "u"}) std::remove((base + extension).c_str());
}

}  // namespace

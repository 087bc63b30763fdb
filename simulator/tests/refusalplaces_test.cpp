// Refusals of the files a load reads say where: each begins with the
// system's own message and names the line (and, for the files of an older
// set, the file) that was not what was expected. One table over the
// messages that once said neither, loaded through the exported functions
// that the front end and the command-line driver call.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <fstream>
#include <string>
#include <vector>

#include "modelfiletest.h"
#include "simulator/experiment/experimentexports.h"
#include "simulator/model/modelexports.h"

namespace {

// Checks that a refused load reports where the fault is. A case supplies a damaged text, the test
// loads it, gathers the model's errors and looks for one that begins with the expected message and
// names the expected line. The model text goes first; only when it loads are the experiment, or
// the four files of an older set, written beside it and passed to LoadExperiment. The texts below
// are the undamaged starting points, and the expected line numbers are counted from their line
// breaks.
const char* const kModel =
    "Model cooling version 1\n#DParam 2\n#real k\n#real Ta\n#DIncond 1\n#real T0\n#Dstate_ind 1\n#real T\n"
    "#DRate_ind 1\n#real dT\n#DUnnamed 1\n#real\n#Edynamic 3\nsub U0 s0 P1\nmul U0 U0 P0\nmul R0 U0 -1\n";
const char* const kRunSpecs =
    "[Run Specifications]\nStartTime\t0\nFinishTime\t10\n1\nRungeKutta4\n\t0.05\n0\n";
const char* const kParameters = "Korvex parameters version 2\n#DParam\nk 0.5\nTa 20\n#DIncond\nT0 90\n";
const char* const kPlot = "Korvex plot version 2\n#Oxaxis\n#Otime 0 10 0\n#Oyaxis 0 T 0 100 1 1 0 3 0\nT\n";
const char* const kRun =
    "Korvex run specifications version 2\n0\nstart time 0\nfinish time 10\n#Tstep 0.05\n#Tcomint 1 0.5\n";
const char* const kMultipleRun =
    "Korvex multiple run 2\n5 0 parameters 1\nk\n0 0 0.1 0.5 linear\n0 0 0 T\n1e-06 1 3\n";

struct Case {
    const char* name;
    const char* model;       // the model file's text
    std::string experiment;  // an experiment's text; empty: an older set (p, u, r, mr)
    // Contents in the order p, u, r, mr, matched by index to the extensions in the test. All four
    // must be present when experiment is empty and the model loads; a refused model may leave this
    // empty.
    std::vector<std::string> set;
    const char* message;  // the system's message, which an error begins with
    const char* line;     // "line N" as the error names it
    const char* file;     // the file's extension the error names; null: none asked
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    text.replace(text.find(from), from.size(), to);
    return text;
}

class RefusalPlaces : public simtest::ModelFileTest, public ::testing::WithParamInterface<Case> {};

TEST_P(RefusalPlaces, TheSystemsMessageComesFirstAndTheLineIsNamed)
{
    const Case& c = GetParam();
    const std::string base = file.substr(0, file.size() - 2) + "_refused.";
    std::vector<std::string> errors;
    if (Load(c.model) != 1) {
        for (int i = 0; i < GetModelErrorCount(model); ++i) errors.push_back(GetModelError(model, i));
    } else {
        std::string loaded = base + "exp";
        if (c.experiment.empty()) {
            const char* extensions[] = {"p", "u", "r", "mr"};
            for (std::size_t i = 0; i < 4; ++i) std::ofstream(base + extensions[i]) << c.set[i];
            // An older set is loaded by naming its p file alone, even where the fault is in
            // another of the four.
            loaded = base + "p";
        } else {
            std::ofstream(loaded) << c.experiment;
        }
        LoadExperiment(model, loaded.c_str());
        for (int i = 0; i < GetModelErrorCount(model); ++i) errors.push_back(GetModelError(model, i));
        // Tries all five names, whichever were written; remove merely fails for a file that does
        // not exist.
        for (const char* extension : {"exp", "p", "u", "r", "mr"}) std::remove((base + extension).c_str());
    }
    bool found = false;
    std::string all;
    for (const std::string& e : errors) {
        all += "\n" + e;
        if (e.rfind(c.message, 0) != 0) continue;
        const std::size_t at = e.find(c.line);
        const bool whole = at != std::string::npos &&
                           (at + std::strlen(c.line) == e.size() || !std::isdigit(static_cast<unsigned char>(e[at + std::strlen(c.line)])));
        // The prefix and the closing quote pin the whole extension, so r is not satisfied by a
        // file ending in mr.
        if (whole && (!c.file || e.find("_refused." + std::string(c.file) + "\"") != std::string::npos)) found = true;
    }
    EXPECT_TRUE(found) << c.message << " ... " << c.line << all;
}

const std::string kSet[] = {kParameters, kPlot, kRun, kMultipleRun};

INSTANTIATE_TEST_SUITE_P(
    Messages, RefusalPlaces,
    ::testing::Values(
        Case{"StartTime", kModel, Replaced(kRunSpecs, "StartTime\t0", "StartTime\tx"), {},
             "Error reading Start Time information", "line 2", nullptr},
        Case{"FinishTimeWithAUnit", kModel, Replaced(kRunSpecs, "FinishTime\t10", "FinishTime\t10 s"), {},
             "Error reading Finish Time information", "line 3", nullptr},
        Case{"EmptyModelFile", "", "", {}, "Error loading model", "line 1", nullptr},
        Case{"MethodBlock", kModel, Replaced(kRunSpecs, "\t0.05", "\t1e400"), {},
             "Error reading the RungeKutta4 block of the run specifications", "lines 5", nullptr},
        Case{"MultipleRunKey", kModel, std::string(kRunSpecs) + "\n[Multiple Run Specifications]\nSteps\tx\n", {},
             "Error reading the multiple run specifications", "line 10", nullptr},
        Case{"OlderPlotFile", kModel, "", {kParameters, Replaced(kPlot, "100", "1e400"), kRun, kMultipleRun},
             "Error loading plot specifications (the plot file", "line 4", "u"},
        Case{"OlderRunFile", kModel, "", {kParameters, kPlot, Replaced(kRun, "\n0\n", "\n9\n"), kMultipleRun},
             "Error loading simulation specifications (the run specification file", "line 2", "r"},
        Case{"InitialValue", kModel, std::string(kRunSpecs) + "\n[Initial Values]\n\"T0\"\tx\n", {},
             "The value of 'T0' in the experiment is not a number", "line 10", nullptr},
        Case{"Parameter", kModel, "[Parameters]\n\"k\"\t1e400\n", {},
             "The value of 'k' in the experiment is not a finite number", "line 2", nullptr},
        Case{"OlderMultipleRunFile", kModel, "", {kParameters, kPlot, kRun, Replaced(kMultipleRun, "0.5", "x")},
             "Error loading multiple run specifications (the multiple-run file", "line 4", "mr"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

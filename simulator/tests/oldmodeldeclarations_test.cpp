// The declarations of a model file (.l): the forms of its initial values and
// names that each find one variable.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "kernel/simulator.h"
#include "modelfiletest.h"
#include "simulator/experiment/experimentexports.h"
#include "simulator/model/model.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/tables.h"
#include "simulator/simulatorexports.h"
#include "simulatortest.h"

namespace {

class DeclarationsTest : public simtest::ModelFileTest {
protected:
    void TearDown() override
    {
        std::remove(experiment.c_str());
        simtest::ModelFileTest::TearDown();
    }
    // Loads an experiment that has only the initial values given.
    int LoadInitialValues(const std::vector<std::pair<std::string, double>>& values)
    {
        experiment = file + ".exp";
        std::ofstream out(experiment);
        out << "[Initial Values]\n";
        for (const auto& [name, value] : values) out << '"' << name << "\"\t" << value << "\n";
        out.close();
        return LoadExperiment(model, experiment.c_str());
    }
    // Steps from 0 to 1 and gives the value of the variable named at the end.
    double RunToOne(const char* name)
    {
        EXPECT_EQ(InitializeSimulatorTime(sim, 0.0, 1.0), 1);
        Simulator& engine = *SimulatorFromIndex(sim);
        for (int i = 0; i < 100000 && engine.OneSimulationStep(); ++i) {
        }
        EXPECT_NEAR(engine.time, 1.0, 1e-9);
        const double* cell = GetMemorySpace(model, name);
        return cell ? *cell : NAN;
    }

    std::string experiment;
};

// The loop z = 0.5 z + 0.25 y + 0.5 sin t of the model-file page, with
// y' = z - y: z = 0.5 y + sin t, so y' = sin t - 0.5 y.
std::string LoopModel(const std::string& initialValues)
{
    return "Model loop version 1\n" + initialValues +
           "#DVariable 1\n#real z_out\n#Dstate_ind 1\n#real y\n#DRate_ind 1\n#real dy\n#DAlgloop 1\n#real z\n"
           "#DUnnamed 3\n#real\n#real\n#real\n#Edynamic 8\ntim U0\nsin U1 U0\nmul U1 U1 0.5\nmul U2 a0 0.5\n"
           "add U2 U2 U1\nmul U1 s0 0.25\nadd A0 U2 U1\nsub R0 a0 s0\n#Eoutputs 1\nmov V0 a0\n";
}

// One state and one dependent state w with w' = -w written implicitly.
std::string DependentModel(const std::string& initialValues)
{
    return "Model dep version 1\n" + initialValues +
           "#Dstate_ind 1\n#real x\n#DRate_ind 1\n#real dx\n#DState_dept 1\n#real w\n#Drate_dept 1\n#real dw\n"
           "#Edynamic 2\ninv R0 s0\ninv S0 r0\n";
}

// The initial values name the states only (the reader names the others
// after their variables), or the whole initial vector in its order; both
// take their values from the experiment by name and run alike.
TEST_F(DeclarationsTest, InitialValuesNameTheStatesOrTheWholeVector)
{
    const struct {
        std::string text;
        const char* stateName;
        const char* otherName;  // the initial value of the loop variable or dependent rate
    } cases[] = {
        {LoopModel("#DIncond 1\n#real y0\n"), "y0", "z"},
        {LoopModel("#DIncond 2\n#real y0\n#real z0\n"), "y0", "z0"},
        {LoopModel("#DIncond 2\n#real y0\n#real z\n"), "y0", "z"},  // the name the reader would give
        {LoopModel("#DIncond 1\n#real y\n"), "y", "z"},              // the name of its own state
        {LoopModel("#DIncond 2\n#real y\n#real z\n"), "y", "z"},
        {LoopModel(""), nullptr, "z"},
        {DependentModel("#DIncond 1\n#real x0\n"), "x0", "dw"},
        {DependentModel("#DIncond 2\n#real x0\n#real w0\n"), "x0", "w0"},
    };
    double loopResult = NAN;
    for (const auto& c : cases) {
        ASSERT_EQ(Load(c.text), 1) << c.text << simtest::LastLogLine();
        std::vector<std::pair<std::string, double>> values{{c.otherName, 0.75}};
        if (c.stateName) values.emplace_back(c.stateName, 0.3);
        ASSERT_EQ(LoadInitialValues(values), 1) << c.text;
        EXPECT_EQ(GetUnmatchedExperimentNames(model), 0) << c.text;
        const double* initial = GetInitialStates(sim);
        ASSERT_NE(initial, nullptr);
        EXPECT_EQ(initial[0], c.stateName ? 0.3 : 0.0) << c.text;
        EXPECT_EQ(initial[1], 0.75) << c.text;
        if (c.text.find("#DAlgloop") == std::string::npos || !c.stateName) continue;
        const double y = RunToOne("y");
        // Euler's steps from y(0) = 0.3 follow y = 0.4 sin t - 0.8 cos t + 1.1 e^(-t/2) closely.
        EXPECT_NEAR(y, 0.4 * std::sin(1.0) - 0.8 * std::cos(1.0) + 1.1 * std::exp(-0.5), 2e-2) << c.text;
        if (std::isnan(loopResult))
            loopResult = y;
        else
            EXPECT_EQ(y, loopResult) << c.text;
    }
}

TEST_F(DeclarationsTest, AnyOtherCountOfInitialValuesIsRefused)
{
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {LoopModel("#DIncond 3\n#real y0\n#real z0\n#real q\n"),
         "Error in Initial Value section at line 2: 3 initial values for 1 state (#Dstate_ind), 0 dependent rates "
         "(#Drate_dept) and 1 loop variable (#DAlgloop): declare 1, one per state, or 2, one per state, dependent "
         "rate and loop variable"},
        {DependentModel("#DIncond 3\n#real x0\n#real w0\n#real q\n"),
         "Error in Initial Value section at line 2: 3 initial values for 1 state (#Dstate_ind), 1 dependent rate "
         "(#Drate_dept) and 0 loop variables (#DAlgloop): declare 1, one per state, or 2, one per state, dependent "
         "rate and loop variable"},
        {"Model m version 1\n#DIncond 2\n#real x0\n#real v0\n#Dstate_ind 1\n#real x\n#DRate_ind 1\n#real dx\n",
         "Error in Initial Value section at line 2: 2 initial values for 1 state (#Dstate_ind): declare one per "
         "state"},
        {"Model m version 1\n#DState_dept 2\n#real w\n#real u\n#Drate_dept 1\n#real dw\n",
         "Error in Dependent Rates section at line 5: 1 dependent rate for 2 dependent states (#DState_dept): "
         "declare one rate per dependent state"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Load(c.text), 0) << c.text;
        EXPECT_EQ(simtest::LastLogLine(), "Error: " + c.error) << c.text;
    }
}

// A name finds one variable: a second variable of the same name (an alias
// too), or one named as the run's time, is refused with both places.
TEST_F(DeclarationsTest, ANameUsedTwiceIsRefusedWithBothPlaces)
{
    const std::string state = "#Dstate_ind 1\n#real y\n#DRate_ind 1\n#real dy\n";
    const struct {
        std::string declarations;
        std::string error;
    } cases[] = {
        {"#DVariable 2\n#real yout\n#real yout\n",
         "Error in Variables section at line 4: the name \"yout\" is declared twice, at line 3 (#DVariable) and at "
         "line 4 (#DVariable)"},
        {"#DParam 2\n#real k\n#real k\n",
         "Error in Parameter section at line 4: the name \"k\" is declared twice, at line 3 (#DParam) and at line 4 "
         "(#DParam)"},
        {"#DVariable 1\n#real y\n" + state,
         "Error in Independent States section at line 5: the name \"y\" is declared twice, at line 3 (#DVariable) "
         "and at line 5 (#Dstate_ind)"},
        {"#DVariable 1\n#real yout dy\n" + state,
         "Error in Independent Rates section at line 7: the name \"dy\" is declared twice, at line 3 (#DVariable) "
         "and at line 7 (#DRate_ind)"},
        // An initial value may take the name of its own state only.
        {"#DIncond 2\n#real y2\n#real y\n#Dstate_ind 2\n#real y\n#real y2\n#DRate_ind 2\n#real dy\n#real dy2\n",
         "Error in Independent States section at line 6: the name \"y\" is declared twice, at line 4 (#DIncond) and "
         "at line 6 (#Dstate_ind)"},
        {"#DIncond 1\n#real dy\n" + state,
         "Error in Independent Rates section at line 7: the name \"dy\" is declared twice, at line 3 (#DIncond) and "
         "at line 7 (#DRate_ind)"},
        {"#DParam 1\n#real k\n#DVariable 1\n#real v\nk\n",
         "Error in Variables section at line 6: the name \"k\" is declared twice, at line 3 (#DParam) and at line 6 "
         "(#DVariable)"},
        {"#DVariable 1\n#real time\n",
         "Error in Variables section at line 3: \"time\" is the name of the run's time, which no variable may take"},
        {"#Dstate_ind 1\n#real y time\n#DRate_ind 1\n#real dy\n",
         "Error in Independent States section at line 3: \"time\" is the name of the run's time, which no variable "
         "may take"},
        // The initial value of the first loop variable named as the second.
        {"#DIncond 3\n#real y0\n#real z2\n#real z1\n" + state + "#DAlgloop 2\n#real z1\n#real z2\n",
         "Error in Algebraic Loop Variables section at line 11: the name \"z1\" is declared twice, at line 5 "
         "(#DIncond) and at line 11 (#DAlgloop)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Load("Model m version 1\n" + c.declarations), 0) << c.declarations;
        EXPECT_EQ(simtest::LastLogLine(), "Error: " + c.error) << c.declarations;
    }
    // Names that differ only in case are two names.
    EXPECT_EQ(Load("Model m version 1\n#DVariable 2\n#real Y\n#real Time\n" + state), 1)
        << simtest::LastLogLine();
}

}  // namespace

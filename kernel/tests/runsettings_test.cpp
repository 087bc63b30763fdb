// The Simulator's run settings in the experiment text: a write/read round
// trip, the lines of each version, CR LF input, reading errors and the
// human-readable description.

#include <sstream>

#include "enginemodel.h"
#include "kernel/systems/discretesystem.h"

namespace {

using kerneltest::Output;
using kerneltest::Outputs;

// These tests feed run-setting lines to a Simulator and compare the fields, the text written back
// and the messages collected in Outputs(). A key line goes to InterpretExperimentString together
// with the stream it came from, because a DiscreteSystem line that carries a version goes on to
// take its block lines from that stream. Discrete systems must be created before reading: a block
// is matched by name to one that is there. An unreadable value is reported and must leave its
// setting alone, so several tests send bad lines to one simulator and check its state at the end.
class RunSettings : public kerneltest::EngineTest {
protected:
    // Reads a text line by line as the experiment reader does.
    void Read(Simulator& s, const std::string& text)
    {
        std::istringstream in(text);
        s.PreReadExperimentActions();
        // getline removes only the line feed, so with CR LF input the carriage return reaches the
        // interpreter at the end of the line, and the reader has to cope with it there.
        std::string line;
        while (std::getline(in, line)) s.InterpretExperimentString(in, line.c_str());
    }
    // The index is the order of creation. Order numbers do not move a system in this list: after a
    // read that puts B first, B is still element 1.
    static DiscreteSystem* System(Simulator& s, int i) { return s.GetDiscreteSystems()->ElementAt(i); }
};

// The run settings get values other than the defaults, and the delays all differ from each other,
// so a line that is left out or read into the wrong field fails a comparison.
TEST_F(RunSettings, EverySettingSurvivesAWriteAndARead)
{
    MyCString a("A"), b("B");
    simulator.CreateDiscreteSystem(a, 0);
    simulator.CreateDiscreteSystem(b, 0);
    simulator.startTime = 0.125;
    simulator.finishTime = 12.5;
    simulator.warp = 1;
    simulator.outputAfterEach = 1;
    simulator.outputAfterEachTime = 0.05;
    simulator.eventEpsilon = 1e-8;
    simulator.SetAlgebraicTolerance(1e-9);
    simulator.steadyStateAnalysis = 1;
    DiscreteSystem* d = System(simulator, 1);
    d->sampleTime = 0.02;
    d->initialSampleTimeDelay = 0.001;
    d->fixedSampleTimeDelay = 0.002;
    d->variableTimeDelayMin = 0.003;
    d->variableTimeDelayMax = 0.004;
    d->variableTimeDelayMean = 0.005;
    d->variableTimeDelayDeviation = 0.006;
    d->useVariableTimeDelay = 1;
    d->uniformTimeDelay = 1;
    d->useGlobalTime = 0;
    d->holdTimeDelay = 0.007;
    d->actionOnSampleMissed = 2;
    // The order number has no line of its own in the text. Only the order of the blocks carries
    // it, so it comes back as a position, 0 for B and 1 for A, and not as -1.
    d->orderNumber = -1;  // B is written first

    std::ostringstream out;
    // Thirteen digits write short decimals such as 0.05 as they stand in the source, so that
    // reading gives the same double and the checks below can use exact equality.
    out.precision(13);
    EXPECT_EQ(simulator.WriteExperimentData(out, 3.3), 1);

    for (bool crlf : {false, true}) {
        std::string text = out.str();
        if (crlf) {
            // The string is rebuilt character by character because each line feed becomes two
            // characters; the settings themselves stay the same, so both passes share one set of
            // expectations.
            std::string converted;
            for (char c : text) converted += c == '\n' ? std::string("\r\n") : std::string(1, c);
            text = converted;
        }
        // A new simulator for each pass keeps values read with LF from hiding a failure with CR
        // LF. Its systems are created as A, B while the text holds B, A, so the blocks have to
        // find their system by name.
        Simulator copy;
        copy.CreateDiscreteSystem(a, 0);
        copy.CreateDiscreteSystem(b, 0);
        Read(copy, text);
        // The streamed text is evaluated only if the check fails, so Outputs()[0] is not touched
        // while the list is empty.
        EXPECT_TRUE(Outputs().empty()) << Outputs()[0].text;
        EXPECT_EQ(copy.startTime, 0.125);
        EXPECT_EQ(copy.finishTime, 12.5);
        EXPECT_EQ(copy.warp, 1);
        EXPECT_EQ(copy.outputAfterEach, 1);
        EXPECT_EQ(copy.outputAfterEachTime, 0.05);
        EXPECT_EQ(copy.eventEpsilon, 1e-8);
        EXPECT_EQ(copy.GetAlgebraicTolerance(), 1e-9);
        EXPECT_EQ(copy.steadyStateAnalysis, 1);
        DiscreteSystem* r = System(copy, 1);
        EXPECT_EQ(r->sampleTime, 0.02);
        EXPECT_EQ(r->initialSampleTimeDelay, 0.001);
        EXPECT_EQ(r->fixedSampleTimeDelay, 0.002);
        EXPECT_EQ(r->variableTimeDelayMin, 0.003);
        EXPECT_EQ(r->variableTimeDelayMax, 0.004);
        EXPECT_EQ(r->variableTimeDelayMean, 0.005);
        EXPECT_EQ(r->variableTimeDelayDeviation, 0.006);
        EXPECT_EQ(r->useVariableTimeDelay, 1);
        EXPECT_EQ(r->uniformTimeDelay, 1);
        EXPECT_EQ(r->useGlobalTime, 0);
        EXPECT_EQ(r->holdTimeDelay, 0.007);
        EXPECT_EQ(r->actionOnSampleMissed, 2);
        // Read as B, A: written again as B, A.
        EXPECT_EQ(r->orderNumber, 0);
        EXPECT_EQ(System(copy, 0)->orderNumber, 1);
        std::ostringstream again;
        again.precision(13);
        copy.WriteExperimentData(again, 3.3);
        // Comparing the whole text also covers what the checks above leave out, such as the block
        // of A.
        EXPECT_EQ(again.str(), out.str());
    }
}

// One simulator is written twice, so the two texts differ through the version alone. The test sets
// only the sample time, hence the expected texts also pin the default of every other setting;
// changing a default means changing them here.
TEST_F(RunSettings, TheVersionDecidesTheLinesWritten)
{
    MyCString name("controller");
    simulator.CreateDiscreteSystem(name, 0);
    simulator.SetDiscreteTimeInterval(0, 0.5);
    std::ostringstream v30, v33;
    simulator.WriteExperimentData(v30, 3.0);
    simulator.WriteExperimentData(v33, 3.3);
    EXPECT_EQ(v30.str(),
              "StartTime\t0\nFinishTime\t10\nWarp\t0\nOutputAfterEach\t0\nOutputAfterEachTime\t0.1\n"
              "EventEpsilon\t1e-06\nDiscreteSystem\t0.5\t\"controller\"\n");
    // From 3.0 to 3.3 the text gains the tolerance and steady-state lines, a version field at the
    // end of the DiscreteSystem line, and the block closed by DiscreteSystemEnd.
    EXPECT_EQ(v33.str(),
              "StartTime\t0\nFinishTime\t10\nWarp\t0\nOutputAfterEach\t0\nOutputAfterEachTime\t0.1\n"
              "EventEpsilon\t1e-06\nAlgebraicTolerance\t1e-07\nSteadyStateAnalysis\t0\n"
              "DiscreteSystem\t0.5\t\"controller\"\t3.3\nInitialSampleTimeDelay\t0\nFixedSampleTimeDelay\t0\n"
              "VariableTimeDelayMin\t0\nVariableTimeDelayMax\t0\nVariableTimeDelayMean\t0\n"
              "VariableTimeDelayDeviation\t0\nUseVariableTimeDelay\t0\nUniformTimeDelay\t0\nUseGlobalTime\t1\n"
              "HoldTimeDelay\t0\nActionOnSampleMissed\t0\nDiscreteSystemEnd\n");
}

// The return value tells whether the key belongs to the run settings, not whether its value could
// be read: a known key with a bad value gives 1 and a message, while an unknown key gives 0 and no
// message.
TEST_F(RunSettings, UnreadableValuesAreReportedAndUnknownKeysAreLeft)
{
    std::istringstream none;
    EXPECT_EQ(simulator.InterpretExperimentString(none, "StartTime\tsoon"), 1);
    // An empty field is an error and is not taken as 0.
    EXPECT_EQ(simulator.InterpretExperimentString(none, "Warp\t"), 1);
    EXPECT_EQ(simulator.InterpretExperimentString(none, "DiscreteSystem\tx"), 1);
    EXPECT_EQ(simulator.InterpretExperimentString(none, "Euler"), 0);
    EXPECT_EQ(Outputs(), (std::vector<Output>{{'e', "Error reading Start Time information"},
                                              {'e', "Error reading Warp information"},
                                              {'e', "Error reading Discrete System information"}}));
    EXPECT_EQ(simulator.warp, 0);
}

// A value has to be finite and fill its field. 1e400 lies above the largest double, about 1.8e308,
// and 1e-400 would round to 0, so neither is accepted as the nearest number that a double can
// hold.
TEST_F(RunSettings, NonFiniteNumbersAreUnreadableAndLeaveTheSettingAsItWas)
{
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {"StartTime\tnan", "Error reading Start Time information"},
        {"StartTime\t-inf", "Error reading Start Time information"},
        {"FinishTime\tinf", "Error reading Finish Time information"},
        {"OutputAfterEachTime\tNaN", "Error reading Output After Each Time information"},
        {"EventEpsilon\tinfinity", "Error reading Event Epsilon information"},
        {"AlgebraicTolerance\tnan", "Error reading Algebraic Tolerance information"},
        {"DiscreteSystem\tnan\t\"d\"", "Error reading Discrete System information"},
        // The value is the whole field: not its leading part, not a number
        // beyond a double.
        {"FinishTime\t10x", "Error reading Finish Time information"},
        {"FinishTime\t0x10", "Error reading Finish Time information"},
        {"StartTime\t1e400", "Error reading Start Time information"},
        {"StartTime\t1e-400", "Error reading Start Time information"},
        {"OutputAfterEachTime\t0.1 0.2", "Error reading Output After Each Time information"},
        {"OutputAfterEach\t1x", "Error reading Output After Each information"},
        {"Warp\t1e400", "Error reading Warp information"},
        {"SteadyStateAnalysis\t1.0", "Error reading Steady State information"},
        {"DiscreteSystem\t0.5x\t\"d\"", "Error reading Discrete System information"},
        {"DiscreteSystem\t0.5\t\"d\"\t3.3x", "Error reading Discrete System information"},
        // Switches are 0 or 1.
        {"OutputAfterEach\t2", "Error reading Output After Each information"},
        {"Warp\t-1", "Error reading Warp information"},
        // A negative epsilon would run the time backwards at an event.
        {"EventEpsilon\t-1", "Error reading Event Epsilon information"},
        {"EventEpsilon\t-1e-300", "Error reading Event Epsilon information"},
    };
    MyCString name("d");
    // The system named in the lines exists, so the DiscreteSystem cases can fail only on their
    // numbers and not on the name.
    simulator.CreateDiscreteSystem(name, 1);
    // These differ from the defaults 0, 10 and 0, so a reader that falls back to a default on an
    // error would be noticed.
    simulator.startTime = 1.5;
    simulator.finishTime = 7.0;
    simulator.outputAfterEach = 1;
    // Switches are converted to double so that one array holds all eight settings. Keep the order
    // equal to that of the second array, since they are compared by index.
    const double before[] = {simulator.startTime,  simulator.finishTime,
                             simulator.outputAfterEachTime, simulator.eventEpsilon,
                             System(simulator, 0)->sampleTime, double(simulator.outputAfterEach),
                             double(simulator.warp), double(simulator.steadyStateAnalysis)};
    // All cases run on the same simulator without a reset, so the comparison after the loop covers
    // every line at once.
    for (const auto& c : cases) {
        Outputs().clear();
        std::istringstream none;
        EXPECT_EQ(simulator.InterpretExperimentString(none, c.line), 1) << c.line;
        EXPECT_EQ(Outputs(), (std::vector<Output>{{'e', c.error}})) << c.line;
    }
    const double after[] = {simulator.startTime,  simulator.finishTime,
                            simulator.outputAfterEachTime, simulator.eventEpsilon,
                            System(simulator, 0)->sampleTime, double(simulator.outputAfterEach),
                            double(simulator.warp), double(simulator.steadyStateAnalysis)};
    // A NaN that slipped into a setting would fail here too, as it equals nothing.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(after[i], before[i]) << i;

    // Blanks around a value, a zero epsilon and a denormal are read.
    Outputs().clear();
    std::istringstream none;
    // 4.9e-324 is the smallest positive double: tiny but representable, unlike 1e-400 above. The
    // second line has blanks on both sides and a carriage return, as CR LF input would leave it.
    for (const char* line : {"EventEpsilon\t0", "FinishTime\t 16 \r", "StartTime\t4.9e-324", "Warp\t1 "})
        EXPECT_EQ(simulator.InterpretExperimentString(none, line), 1) << line;
    EXPECT_TRUE(Outputs().empty());
    EXPECT_EQ(simulator.eventEpsilon, 0.0);
    EXPECT_EQ(simulator.finishTime, 16.0);
    EXPECT_EQ(simulator.startTime, 4.9e-324);
    EXPECT_EQ(simulator.warp, 1);
}

TEST_F(RunSettings, DiscreteBlockLinesAreReadStrictly)
{
    MyCString name("d");
    simulator.CreateDiscreteSystem(name, 1);
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {"HoldTimeDelay\t0.5s", "Error reading Hold Time Delay information"},
        {"FixedSampleTimeDelay\tnan", "Error reading Fixed Sample Time Delay information"},
        {"UseGlobalTime\t2", "Error reading Use Global Time  information"},
        {"ActionOnSampleMissed\t1e400", "Error reading Action Sample Missed information"},
    };
    // A whole block, its key of the case replaced.
    const std::string block =
        "InitialSampleTimeDelay\t0\nFixedSampleTimeDelay\t0\nVariableTimeDelayMin\t0\nVariableTimeDelayMax\t0\n"
        "VariableTimeDelayMean\t0\nVariableTimeDelayDeviation\t0\nUseVariableTimeDelay\t0\nUniformTimeDelay\t0\n"
        "UseGlobalTime\t1\nHoldTimeDelay\t0\nActionOnSampleMissed\t0\nDiscreteSystemEnd\n";
    for (const auto& c : cases) {
        Outputs().clear();
        std::string text = block;
        // The key keeps its tab, so that it matches a whole key up to its value. It must occur in
        // the block: otherwise find gives npos and replace throws.
        const std::string key = std::string(c.line).substr(0, std::string(c.line).find('\t') + 1);
        const std::size_t at = text.find(key);
        // Only the line's text is replaced and its line feed stays. For the first case the 15
        // characters of HoldTimeDelay, tab and 0 become the same key with 0.5s.
        text.replace(at, text.find('\n', at) - at, c.line);
        std::istringstream in(text);
        // The head line is passed by itself and the stream starts at the first block line, just as
        // it stands after getline in Read. The version 3.3 at its end makes the reader take the
        // block.
        EXPECT_EQ(simulator.InterpretExperimentString(in, "DiscreteSystem\t0.5\t\"d\"\t3.3"), 1) << c.line;
        EXPECT_EQ(Outputs(), (std::vector<Output>{{'e', c.error}})) << c.line;
    }
    // Neither the leading 0.5 of "0.5s" nor the switch value 2 was kept.
    EXPECT_EQ(System(simulator, 0)->holdTimeDelay, 0.0);
    EXPECT_EQ(System(simulator, 0)->useGlobalTime, 1);
}

// The name is reported as not found, yet the values are still applied, because with a single
// system there is no doubt which one is meant.
TEST_F(RunSettings, ABlockForAnUnknownNameGoesToTheOnlySystem)
{
    MyCString name("only");
    simulator.CreateDiscreteSystem(name, 0);
    // This value must not survive the read: the line brings no delays of its own, and the old one
    // would otherwise be mixed with the new sample time.
    System(simulator, 0)->fixedSampleTimeDelay = 0.3;
    // From an older file: no version, so no block lines follow.
    Read(simulator, "DiscreteSystem\t0.25\t\"renamed\"\r\nStartTime\t1\r\n");
    EXPECT_EQ(Outputs(), (std::vector<Output>{{'e', "No discrete system found with name: renamed"}}));
    EXPECT_EQ(System(simulator, 0)->sampleTime, 0.25);
    EXPECT_EQ(System(simulator, 0)->fixedSampleTimeDelay, 0.0);
    // The line after the DiscreteSystem line was read as a setting of its own and not swallowed as
    // part of a block.
    EXPECT_EQ(simulator.startTime, 1.0);
}

TEST_F(RunSettings, TheDescriptionListsTheSettings)
{
    MyCString name("controller");
    simulator.CreateDiscreteSystem(name, 0);
    // The description shows the frequency instead of the interval: 1 / 0.25 = 4.
    simulator.SetDiscreteTimeInterval(0, 0.25);
    simulator.outputAfterEach = 1;
    MyCArray<MyCString*> strings;
    simulator.WriteExperimentStrings(strings);
    std::vector<std::string> lines;
    // The texts are copied before DeleteAll, so the comparison does not depend on the strings in
    // the array.
    for (int i = 0; i < strings.count; ++i) lines.push_back(static_cast<const char*>(*strings[i]));
    strings.DeleteAll();
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "StartTime:\t0", "FinishTime:\t10", "Output After Each:\t0.1", "Discrete Systems:",
                         "Discrete System Name:\tcontroller\tFrequency\t4", "InitialSampleTimeDelay:\t0",
                         "FixedSampleTimeDelay:\t0", "Next Sample determined from global Time", "Hold Time Delay:\t0"}));
}

}  // namespace

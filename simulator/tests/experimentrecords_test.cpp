// Lines and records of an experiment read whole: a line holds one name and
// one value, a record the keys its writer writes, a count the number of
// what follows; anything else is refused naming the line (or the record
// and the key) instead of being read as something nobody wrote.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "kernel/simulator.h"
#include "simulator/experiment/entryline.h"
#include "simulator/experiment/experimentexports.h"
#include "simulator/experiment/experimentfile.h"
#include "simulator/model/breakpointlist.h"
#include "simulator/model/model.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/tables.h"
#include "experimenttexttest.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// T' = -k (T - Ta), T(0) = T0, with one breakpoint on T.
class ExperimentRecords : public simtest::ExperimentTextTest {
protected:
    // Writes the experiment from a model holding known values, then overwrites those values, so
    // each test can tell what a load set from what it left alone. For example k is written as 0.5
    // and stands at -7 afterwards. A fatal assertion here makes gtest skip the test body.
    void SetUp() override
    {
        ExperimentTextTest::SetUp();
        // The process id in the name keeps test processes running at the same time from sharing
        // one file.
        file = fs::path(::testing::TempDir()) / ("records_" + std::to_string(::getpid()) + ".exp");
        sim = CreateSimulator();
        SetIntegrationMethod(sim, CreateRungeKutta4(sim));
        InitializeSimulatorTime(sim, 0.0, 10.0);
        model = CreateModelWithSimulator("cooling", sim);
        ASSERT_GE(model, 0);
        // Comes before the variables are added, because T is bound below to the simulator's array
        // of states.
        ASSERT_EQ(ModelAllocateStatesAndRates(model, 1, 0, 0, 0), 1);
        k = AddVariable(model, "k", 'P', 0, &cells[0], 0, nullptr, nullptr);
        ta = AddVariable(model, "Ta", 'P', 0, &cells[1], 0, nullptr, nullptr);
        // Unlike k and Ta, T0 is given no cell of this fixture, so its value is reached through
        // the pointer AddVariable returns.
        t0 = AddVariable(model, "T0", 'I', 0, nullptr, 0, nullptr, nullptr);
        ASSERT_TRUE(AddVariable(model, "T", 's', 0, GetIndepStates(sim), 0, nullptr, nullptr));
        ASSERT_TRUE(k && ta && t0);
        *k = 0.5;
        *ta = 20;
        *t0 = 90;
        // The fields not set here keep their defaults. The record in
        // ABreakPointRecordIsWholeOrNotUsed shows how they are written: an empty CompareVariable,
        // SkipNumber 0, Active 1 and BreakWhen 0, with Less as BreakCondition 0.
        auto point = std::make_unique<BreakPoint>(M());
        point->SetBreakVariableName("T");
        point->kind = BreakPoint::Less;
        point->compareValue = 50;
        M()->BreakPoints().Append(std::move(point));
        // The text has to be taken before the values are overwritten below, since it is what every
        // expected value in the tests goes back to.
        std::ostringstream out;
        ASSERT_EQ(WriteExperimentText(*M(), out, kExperimentVersion), 1);
        written = out.str();
        // What a slip must not reach.
        *k = *ta = *t0 = -7;
        // The written text says 10, so a finish time of 3 after a load means the run settings were
        // not read.
        S()->finishTime = 3;
    }
    // The number of the line on which `fragment` begins in the text.
    static long LineOf(const std::string& text, const std::string& fragment)
    {
        const std::size_t at = text.find(fragment);
        EXPECT_NE(at, std::string::npos) << fragment;
        return 1 + static_cast<long>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
    }

    // Storage of k and Ta, in that order; the model's variables point into it, so it has to live
    // as long as the model uses them.
    double cells[2] = {};
    double *k = nullptr, *ta = nullptr, *t0 = nullptr;
};

using simtest::Joined;

TEST_F(ExperimentRecords, TheWrittenTextLoadsCleanly)
{
    // The second Load, in the message, runs only if the check fails, because gtest evaluates
    // streamed operands on failure alone.
    EXPECT_TRUE(Load(written).empty()) << Joined(Load(written));
    EXPECT_EQ(*k, 0.5);
    EXPECT_EQ(*ta, 20);
    EXPECT_EQ(*t0, 90);
    EXPECT_EQ(S()->finishTime, 10);
    // SetUp left its own breakpoint in the model, so a count of 1 also shows that a load replaces
    // the list and does not add to it.
    ASSERT_EQ(M()->BreakPoints().GetCount(), 1);
    EXPECT_EQ(M()->BreakPoints().Get(0)->compareValue, 50);
}

// Puts one malformed line at a time into the written text: two entries joined by a blank or a lone
// CR, text after the value, a NUL, a name without quotes followed by two values, and a name whose
// quote is never closed. A lone CR therefore does not end a line, and the message shows it as it
// is, while a NUL is shown as a backslash and a zero.
TEST_F(ExperimentRecords, ALineHoldsOneNameAndOneValue)
{
    const std::string more = " of the experiment holds more than a name and a value: ";
    const struct {
        // These are std::string because one replacement holds a NUL: the s suffix keeps the
        // characters after it, which a plain char pointer would lose.
        std::string from, to;
        std::string line;  // the line refused, as the message shows it
    } cases[] = {
        {"\"k\"\t0.5\n\"Ta\"\t20\n", "\"k\"\t0.5 \"Ta\"\t20\n", "\"k\"\t0.5 \"Ta\"\t20"},
        {"\"k\"\t0.5\n\"Ta\"\t20\n", "\"k\"\t0.5\r\"Ta\"\t25\n", "\"k\"\t0.5\r\"Ta\"\t25"},
        {"\"T0\"\t90\n", "\"T0\"\t90 \"x\" 50\n", "\"T0\"\t90 \"x\" 50"},
        {"\"k\"\t0.5\n", "\"k\"\t0.5 1\n", "\"k\"\t0.5 1"},
        {"\"k\"\t0.5\n", "\"k\"\t0.5\0 1\n"s, "\"k\"\t0.5\\0 1"},
        {"\"k\"\t0.5\n", "k 0.5 2\n", "k 0.5 2"},
        {"\"k\"\t0.5\n", "\"k\t0.5\n", "\"k\t0.5"},
    };
    for (const auto& c : cases) {
        *k = *ta = *t0 = -7;
        // The values are set back to -7 first, since the previous case's load has already set
        // those its refused line did not hold.
        const std::string text = With(c.from, c.to);
        const std::vector<std::string> errors = Load(text);
        ASSERT_EQ(errors.size(), 1u) << c.line << Joined(errors);
        EXPECT_EQ(errors[0], "Line " + std::to_string(LineOf(text, c.to)) + more + "\"" + c.line + "\"");
        // The refused line sets nothing; the others are read.
        EXPECT_EQ(*k, c.from[1] == 'k' ? -7 : 0.5) << c.line;
        // The character after the opening quote tells which entry the case spoils: 'k' for the k
        // line, 'T' for the T0 line. With T0 spoiled, T0 stays at -7 and k becomes 0.5; with k
        // spoiled it is the other way round.
        EXPECT_EQ(*t0, c.from[1] == 'T' ? -7 : 90) << c.line;
    }
}

TEST_F(ExperimentRecords, EveryFormOfOneNameAndOneValueIsRead)
{
    // The separator may be a TAB or a blank, the quotes may be missing, and blanks around the
    // entry and a plus sign are accepted. A CR at the end is accepted too, as the line end added
    // below makes it CR LF. The value 0.25 differs from both the written 0.5 and the preset -7, so
    // neither can pass for it.
    for (const std::string& line : {std::string("\"k\"\t0.25"), std::string("\"k\" 0.25"), std::string("k 0.25"),
                                    std::string("\"k\"\t0.25\t "), std::string("\"k\"\t0.25\r"),
                                    std::string(" \t\"k\"\t+0.25"), std::string("k\t0.25\r")}) {
        *k = -7;
        const std::vector<std::string> errors = Load(With("\"k\"\t0.5\n", line + "\n"));
        EXPECT_TRUE(errors.empty()) << line << Joined(errors);
        EXPECT_EQ(*k, 0.25) << line;
    }
}

TEST_F(ExperimentRecords, SplittingAnEntryLine)
{
    // The name comes back without its quotes, the value with them and with its doubled inner
    // quotes; UnquotedEntryValue takes those off as a separate step. A name alone gives an empty
    // value and is not extra. Besides text after the value, a quote that is never closed and a
    // stray quote after a number also set extra.
    const struct {
        const char* line;
        const char* name;
        const char* value;
        bool extra;
    } cases[] = {
        {"\"k\"\t0.5", "k", "0.5", false},
        {"k 0.5", "k", "0.5", false},
        {"\"s\"\t\"a \"\"b\"\" c\"", "s", "\"a \"\"b\"\" c\"", false},
        {"\"x\"", "x", "", false},
        {"\"x\"\t\"km\" 1", "x", "\"km\"", true},
        {"\"x\"\t\"km", "x", "\"km", true},
        {"\"k\"\t0.5\"", "k", "0.5", true},
    };
    for (const auto& c : cases) {
        const EntryLine entry = SplitEntryLine(c.line);
        EXPECT_EQ(entry.name, c.name) << c.line;
        EXPECT_EQ(entry.value, c.value) << c.line;
        EXPECT_EQ(entry.extra, c.extra) << c.line;
    }
    EXPECT_EQ(UnquotedEntryValue("\"a \"\"b\"\" c\""), "a \"b\" c");
}

// A NUL ends the text a key line's reader takes: such a section is not read.
TEST_F(ExperimentRecords, ANulInARecordOrSettingRefusesItsSection)
{
    const struct {
        // The literals are split after the NUL because an octal escape takes up to three digits:
        // written in one piece, "\01" would be a single character of code 1. The s suffix applies
        // to the joined literal and keeps its full length.
        std::string from, to;
    } cases[] = {
        {"FinishTime\t10\n", "FinishTime\t5\0" "99\n"s},
        {"WriteAsText\t1\n", "WriteAsText\t1\0" "0\n"s},
        {"CompareValue\t50\n", "CompareValue\t50\0" "1\n"s},
    };
    for (const auto& c : cases) {
        S()->finishTime = 3;
        // Both the finish time and the list are reset before each load, so that what the previous
        // case read cannot pass for this one's result.
        M()->BreakPoints().Clear();
        const std::string text = With(c.from, c.to);
        const std::vector<std::string> errors = Load(text);
        ASSERT_EQ(errors.size(), 1u) << Joined(errors);
        // Builds the line as the message shows it: the final line end is dropped, then the NUL
        // becomes the two characters backslash and zero.
        std::string shown = c.to.substr(0, c.to.size() - 1);
        shown.replace(shown.find('\0'), 1, "\\0");
        // The message shows the line without the blanks around it.
        shown = shown.substr(shown.find_first_not_of('\t'));
        EXPECT_EQ(errors[0], "Line " + std::to_string(LineOf(text, c.to)) +
                                 " of the experiment holds a NUL character: \"" + shown + "\"");
        EXPECT_EQ(S()->finishTime, c.from[0] == 'F' ? 3 : 10);
        // The refusal stays within its section. The case starting with 'C' loses the breakpoints
        // but still reads the finish time of 10; the one starting with 'F' keeps 3 but still gets
        // its breakpoint; the one starting with 'W' gets both.
        EXPECT_EQ(M()->BreakPoints().GetCount(), c.from[0] == 'C' ? 0 : 1);
    }
}

TEST_F(ExperimentRecords, ABreakPointRecordIsWholeOrNotUsed)
{
    const std::string record = "BreakVariable\t\"T\"\nBreakCondition\t0\nCompareVariable\t\"\"\nCompareValue\t50\n"
                               "SkipNumber\t0\nActive\t1\nBreakWhen\t0\nEndBreakPoint\n";
    // Guards the table below: its replacements are pieces of this exact record, so a change in
    // what the writer gives stops the test here.
    ASSERT_NE(written.find("[BreakPoints]\n1\n" + record), std::string::npos) << written;
    const std::string at = "Error reading breakpoint ";
    const struct {
        std::string from, to;
        // Split at its first colon further down, so that the line number can be put between the
        // record's number and the reason.
        std::string error;  // "<n>: <why>"
        std::string line;   // the line named: the first after the header that begins so, ...
        long offset;        // ... or so many lines after it
    } cases[] = {
        // Cut short by an empty line before the next section.
        {record, "BreakVariable\t\"T\"\nBreakCondition\t0\n\n", "1: the record ends before its EndBreakPoint line",
         "BreakCondition", 1},
        {"1\n" + record, "2\n" + record + "CheckForNan\t1\n", "2: \"CheckForNan\t1\" is no key of a breakpoint",
         "CheckForNan", 0},
        {"SkipNumber\t0\n", "SkipNumber\t-5\n", "1: SkipNumber \"-5\" is not a whole number, 0 or more",
         "SkipNumber", 0},
        {"Active\t1\n", "Active\t2\n", "1: Active \"2\" is not 0 or 1", "Active", 0},
        {"BreakWhen\t0\n", "BreakWhen\t7\n", "1: BreakWhen \"7\" is not 0 or 1", "BreakWhen", 0},
        {"BreakCondition\t0\n", "BreakCondition\t7\n", "1: BreakCondition \"7\" is not a whole number from 0 to 6",
         "BreakCondition", 0},
        {"BreakVariable\t\"T\"\n", "BreakVariable\t\"nosuch\"\n",
         "1: BreakVariable \"nosuch\" names no variable of the model", "BreakVariable", 0},
        {"CompareVariable\t\"\"\n", "CompareVariable\t\"nosuch\"\n",
         "1: CompareVariable \"nosuch\" names no variable of the model", "CompareVariable", 0},
        {"BreakWhen\t0\n", "", "1: the key BreakWhen is missing", "EndBreakPoint", 0},
        {"Active\t1\n", "Active\t1\nActive\t1\n", "1: the key Active is given twice", "Active", 1},
        {"CompareValue\t50\n", "CompareValue\t50 1\n", "1: CompareValue \"50 1\" is not a finite number",
         "CompareValue", 0},
        {"BreakVariable\t\"T\"\n", "BreakVariable\t\"T\" 1\n",
         "1: BreakVariable \"\"T\" 1\" is not a name between double quotes", "BreakVariable", 0},
        {"BreakVariable\t\"T\"\n", "BreakVariable\n", "1: BreakVariable \"\" is not a name between double quotes",
         "BreakVariable", 0},
        {"EndBreakPoint\n", "EndBreakPoint 1\n", "1: \"EndBreakPoint 1\" holds more than EndBreakPoint",
         "EndBreakPoint", 0},
    };
    for (const auto& c : cases) {
        M()->BreakPoints().Clear();
        const std::string text = With(c.from, c.to);
        const std::vector<std::string> errors = Load(text);
        // More than one error is accepted, as the first alone is compared.
        ASSERT_GE(errors.size(), 1u) << c.to << Joined(errors);
        const std::size_t header = text.find("[BreakPoints]\n");
        // The search starts at the section's header and at a line's beginning, so a line of an
        // earlier section that begins with the same word is not taken.
        const std::size_t named = text.find("\n" + c.line, header);
        ASSERT_NE(named, std::string::npos) << c.line;
        // Passes the whole rest of the text as the fragment. As it runs to the end of the text it
        // can match at this one place, where the key alone could match earlier. The offset then
        // moves on to the line at fault: for Active given twice, one past the first Active.
        const long line = LineOf(text, text.substr(named + 1)) + c.offset;
        const std::size_t colon = c.error.find(':');
        // A key the record lacks is said with the record's lines too (its
        // six keys and its end line).
        const bool missing = c.error.size() > 11 && c.error.compare(c.error.size() - 11, 11, " is missing") == 0;
        const std::string lines =
            missing ? " (the record at lines " + std::to_string(line - 6) + " to " + std::to_string(line) + ")" : "";
        EXPECT_EQ(errors[0], at + c.error.substr(0, colon) + " of the experiment at line " + std::to_string(line) +
                                 c.error.substr(colon) + lines)
            << c.to;
        // Nothing of the section is used.
        EXPECT_EQ(M()->BreakPoints().GetCount(), 0) << c.to;
    }
    // A count one lower than the records leaves a record outside the section.
    M()->BreakPoints().Clear();
    // With a count of 0 the section ends at once, so the record's lines belong to no section, and
    // the whole record gives one error, not one for each line.
    const std::vector<std::string> errors = Load(With("[BreakPoints]\n1\n", "[BreakPoints]\n0\n"));
    ASSERT_EQ(errors.size(), 1u) << Joined(errors);
    EXPECT_NE(errors[0].find("is outside every section"), std::string::npos) << errors[0];
    EXPECT_EQ(M()->BreakPoints().GetCount(), 0);
}

TEST_F(ExperimentRecords, APlotCountIsAWholeNumber)
{
    const std::string plots = "[Plot Specifications]\n1\n\"time\"\n";
    for (const std::string& count : {std::string("foo"), std::string("1x"), std::string("-1"), std::string("0 1")}) {
        // Each count is tried as the last thing in the text, without a line end, and with another
        // section after it; the error has to be the same.
        for (const std::string& after : {std::string(), std::string("\n[Version]\n3.3\n")}) {
            const std::string text = plots + count + after;
            const std::vector<std::string> errors = Load(text);
            ASSERT_EQ(errors.size(), 1u) << count << Joined(errors);
            // Calling rfind from position 0 tests for a prefix, which leaves the end of the
            // message open.
            EXPECT_EQ(errors[0].rfind("Error reading the plot specifications at line 4 of the experiment: The number of "
                                      "plots \"" + count + "\" is not a whole number",
                                      0),
                      0u)
                << errors[0];
        }
    }
    EXPECT_TRUE(Load(plots + "0\n").empty());
    const std::vector<std::string> cut = Load(plots);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0], "Error reading the plot specifications at line 3 of the experiment (its end): the number of "
                      "plots is missing");
    const std::vector<std::string> more = Load("[Plot Specifications]\n1\n\"time\" 1\n0\n");
    ASSERT_EQ(more.size(), 1u);
    EXPECT_EQ(more[0], "Line 3 of the experiment holds more than a name: \"\"time\" 1\"");
}

}  // namespace

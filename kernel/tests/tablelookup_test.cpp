// The data-file and table instructions: operands, path resolution against
// the experiment's folder, shared readers and the messages of failures.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kernel/instructions/tableinstructions.h"
#include "kernel/tables/tablefile.h"
#include "kerneltest.h"
#include "platform/texttable.h"

namespace {

using kerneltest::EngineTest;
using kerneltest::Output;
using kerneltest::Outputs;

// Runs six table-reading instructions one call at a time against small text files in a temporary
// folder. Text turns a string into the number that serves as a name operand; Run puts that number
// and a second operand into cells, executes one instruction and hands back its return value and
// result cell. Successful look-ups are judged by value, failing ones by a return of 0, the
// simulator's stop flag and the messages in Outputs. The tables read stay in a shared registry
// between calls, so the fixture empties it before and after a test and gives the stored texts back
// at the end.
class TableLookupTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // A table left by an earlier test would still be counted, and one test compares the
        // registry's count with 2 and then 3.
        FreeTableFiles();
        // The process number keeps test programs that run side by side apart, and the test's name
        // does the same for the tests within one program.
        directory = std::filesystem::temp_directory_path() /
                    ("kvx_tablelookup_" + std::to_string(::getpid()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The folder has to exist before the stream below can create a file in it. That stream is
        // a temporary, so the rows are flushed and the file closed at the end of its statement,
        // before a test reads them.
        std::filesystem::create_directories(directory);
        // Rows (t, a, b): a = 1 + 2t, b = 10 t.
        std::ofstream(directory / "data.txt") << "0 1 0\n1 3 10\n2 5 20\n3 7 30\n4 9 40\n";
    }
    void TearDown() override
    {
        FreeTableFiles();
        // Text records one number per call, so a string stored twice is also released twice.
        for (double id : texts) platform::ReleaseText(id);
        std::filesystem::remove_all(directory);
        EngineTest::TearDown();
    }

public:
    // Public, as is Run, because tests write &TableLookupTest::Run<...>, and C++ does not let a
    // derived test class form a pointer to a protected member through its base's name. The number
    // returned is good until TearDown releases it.
    double Text(const std::string& text)
    {
        texts.push_back(platform::StoreText(text.c_str()));
        return texts.back();
    }

    // Runs the instruction once; its result cell in *value.
    template <class T>
    int Run(double name, double r, double* value)
    {
        // A mark that none of the expected results equals, so a failing look-up can be shown to
        // have left the result cell alone.
        cells[0] = -1.0;
        cells[1] = name;
        // For inp, in2 and in3 this is the column, with x taken from the clock; for tab, ta2 and
        // ta3 it is the x itself, looked up in column 1.
        cells[2] = r;
        // With 4 as the instruction's own number, a return of 5 means the pass goes on to the next
        // instruction, and 0 means it ends.
        T instruction(4, &cells[0], &cells[1], &cells[2], &simulator);
        int next = instruction.Execute();
        *value = cells[0];
        return next;
    }

    std::filesystem::path directory;
    std::vector<double> texts;
};

TEST_F(TableLookupTest, InpReadsAColumnAtTheTimeNextToTheExperiment)
{
    // The experiment file is never created: only the folder part of its name matters, as the place
    // where the bare name "data.txt" is looked for.
    MyCString experiment((directory / "model.exp").c_str());
    simulator.SetExperimentName(experiment);
    simulator.initializing = 1;
    simulator.time = 1.5;
    double value = 0.0;
    EXPECT_EQ(Run<inpInstruction>(Text("data.txt"), 2.0, &value), 5);
    // Column 2 at time 1.5 lies halfway between the rows 1 and 2: (10 + 20) / 2 = 15.
    EXPECT_DOUBLE_EQ(value, 15.0);
    EXPECT_EQ(Run<inpInstruction>(Text("data.txt"), 1.9, &value), 5);  // column trunc(1.9) = 1
    // Column 1 at time 1.5 is 1 + 2 * 1.5 = 4. Rounding 1.9 to column 2 would have given 15 again.
    EXPECT_DOUBLE_EQ(value, 4.0);
    // "tab": column 1 at x = r.
    EXPECT_EQ(Run<tabInstruction>(Text("data.txt"), 2.25, &value), 5);
    // 1 + 2 * 2.25 = 5.5. The clock still stands at 1.5, which would give 4, so the value also
    // shows that tab takes its x from the operand.
    EXPECT_DOUBLE_EQ(value, 5.5);
    EXPECT_TRUE(Outputs().empty());
    EXPECT_EQ(simulator.stopRequested, 0);
}

TEST_F(TableLookupTest, InpResolvesInTheCurrentFolderWithoutAnExperiment)
{
    // The current folder belongs to the whole process, so it is kept here and put back right after
    // the look-up, before the checks and before TearDown removes the folder.
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(directory);
    simulator.initializing = 1;
    simulator.time = 0.5;
    double value = 0.0;
    int next = Run<inpInstruction>(Text("data.txt"), 1.0, &value);
    std::filesystem::current_path(previous);
    EXPECT_EQ(next, 5);
    // Column 1 at time 0.5: 1 + 2 * 0.5 = 2.
    EXPECT_DOUBLE_EQ(value, 2.0);
}

TEST_F(TableLookupTest, TheKindsUseTheirOwnReaders)
{
    // A full path, so neither an experiment nor the current folder plays a part in finding the
    // file.
    const std::string path = (directory / "data.txt").string();
    simulator.time = 2.0;
    double value = 0.0;
    // On a straight line every kind gives the line.
    EXPECT_EQ(Run<in2Instruction>(Text(path), 2.0, &value), 5);
    // in2 and in3 read at the clock's time 2: column 2 gives 10 * 2 = 20 and column 1, below, 1 +
    // 2 * 2 = 5.
    EXPECT_NEAR(value, 20.0, 1e-12);
    EXPECT_EQ(Run<in3Instruction>(Text(path), 1.0, &value), 5);
    EXPECT_NEAR(value, 5.0, 1e-12);
    EXPECT_EQ(Run<ta2Instruction>(Text(path), 1.5, &value), 5);
    // ta2 and ta3 look up their operand instead: 1 + 2 * 1.5 = 4, and 1 + 2 * 3.5 = 8 in the last
    // interval of the table.
    EXPECT_NEAR(value, 4.0, 1e-12);
    EXPECT_EQ(Run<ta3Instruction>(Text(path), 3.5, &value), 5);
    EXPECT_NEAR(value, 8.0, 1e-12);
    // Four look-ups in one file leave two readers, since in2 shares its reader with ta2 and in3
    // with ta3.
    EXPECT_EQ(TableFileRegistry::Instance().Count(), 2);  // kinds 2 and 3
    simulator.initializing = 1;
    EXPECT_EQ(Run<tabInstruction>(Text(path), 0.5, &value), 5);
    EXPECT_DOUBLE_EQ(value, 2.0);
    // tab adds the reader of kind 1, although the path is the same: a reader is found by path and
    // kind together.
    EXPECT_EQ(TableFileRegistry::Instance().Count(), 3);
    EXPECT_NE(GetTableFile(path.c_str(), 1, &simulator), GetTableFile(path.c_str(), 2, &simulator));
}

// A file that cannot be read stops the run with a message, for every kind.
TEST_F(TableLookupTest, AMissingFileStopsTheRunWithAMessage)
{
    struct Case {
        const char* mnemonic;
        // A pointer to one instance of the Run template, so that a single loop can go through six
        // instruction types.
        int (TableLookupTest::*run)(double, double, double*);
    } cases[] = {
        {"inp", &TableLookupTest::Run<inpInstruction>}, {"tab", &TableLookupTest::Run<tabInstruction>},
        {"in2", &TableLookupTest::Run<in2Instruction>}, {"in3", &TableLookupTest::Run<in3Instruction>},
        {"ta2", &TableLookupTest::Run<ta2Instruction>}, {"ta3", &TableLookupTest::Run<ta3Instruction>},
    };
    const std::string missing = (directory / "missing.txt").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mnemonic);
        Outputs().clear();
        // The turns of the loop share one simulator, and the turn before left its flag at 1;
        // without the reset the check below would prove nothing.
        simulator.stopRequested = 0;
        simulator.initializing = 1;
        double value = 0.0;
        EXPECT_EQ((this->*c.run)(Text(missing), 1.0, &value), 0);
        EXPECT_EQ(simulator.stopRequested, 1);
        // The whole list is compared, so a second message would fail the test too. The words in
        // brackets are the system's own text for a file that does not exist.
        EXPECT_EQ(Outputs(), (std::vector<Output>{
                                 {'e', "Error reading datafile: " + missing +
                                           ": the file cannot be opened (No such file or directory)"}}));
        EXPECT_EQ(value, -1.0);  // the result stays as it was

        // No name at all.
        Outputs().clear();
        simulator.stopRequested = 0;
        // A name operand of 0.0 stands for no text, which has a message of its own without a path
        // or a reason.
        EXPECT_EQ((this->*c.run)(0.0, 1.0, &value), 0);
        EXPECT_EQ(simulator.stopRequested, 1);
        EXPECT_EQ(Outputs(), (std::vector<Output>{{'e', "Error reading datafile (No Name)"}}));
    }
}

TEST_F(TableLookupTest, TheReadersOwnErrorComesFirst)
{
    // The first letter alone decides here: a file beginning with "b" is taken for binary data.
    std::ofstream(directory / "binary.txt") << "binary";
    const std::string path = (directory / "binary.txt").string();
    double value = 0.0;
    EXPECT_EQ(Run<ta2Instruction>(Text(path), 1.0, &value), 0);
    // Two messages in a fixed order: the reader's own, then the instruction's, which repeats the
    // path and adds the line and the reason.
    EXPECT_EQ(Outputs(),
              (std::vector<Output>{{'e', "Data File \"" + path + "\" contains binary data, this is not supported"},
                                   {'e', "Error reading datafile: " + path + ": line 1: the file begins with \"b\", "
                                         "the mark of binary data, which is not supported"}}));
}

// Every refusal of the reader ends the run with "Error reading datafile:
// NAME: " and its reason with the line it concerns (after the reader's own
// message, where it has one), for every kind that meets it.
TEST_F(TableLookupTest, ARefusedFileSaysWhyAndOnWhichLine)
{
    // 200 digits pass the limit of 128 characters for one word; the message quotes the first 128
    // of them and then "...".
    std::string overlongWord(200, '1');
    std::string overlongLine;
    // 70000 numbers on the first line, more than the 65536 columns a table may have.
    for (int i = 0; i < 70000; ++i) overlongLine += "1 ";
    const struct {
        const char* name;
        std::string text;
        const char* mnemonic;
        double argument;  // the time for "inp", else x
        double column;    // "inp" only
        // The end of the last message only; the loop puts the common opening and the path before
        // it.
        std::string why;
    } cases[] = {
        {"a repeated x in the middle", "0 0\n1 1\n2 2\n2.5 3\n2.5 4\n3 5\n4 6\n5 7\n", "ta2", 2.7, 0,
         "line 5: x 2.5 repeats the previous x"},
        {"a repeated x ahead of the argument", "0 0\n1 1\n2 2\n2.5 3\n2.5 4\n3 5\n4 6\n5 7\n", "in3", 2.2, 1,
         "line 5: x 2.5 repeats the previous x"},
        {"a falling x that leaves the spline no width", "0 0\n1 1\n3 2\n0.5 3\n4 4\n5 5\n", "ta3", 2.0, 0,
         "line 4: x 0.5 falls below the previous x 3 (line 3)"},
        {"a repeated x first, the argument before", "1 2\n1 3\n2 4\n", "tab", 0.0, 0,
         "line 2: x 1 repeats the previous x with another value, and the argument 0 lies before them"},
        {"a repeated x last, the argument after", "0 1\n1 2\n1 3\n", "inp", 2.0, 1,
         "line 3: x 1 repeats the previous x with another value, and the argument 2 lies after them"},
        {"a row short of a value", "0 0 0\n1 5\n2 0 0\n3 0 0\n4 0 0\n", "in2", 0.5, 1,
         "line 4: x 0 repeats the previous x"},
        {"a column beyond the rows", "0 1\n1 2\n", "inp", 0.5, 2,
         "line 1: the table has 2 columns (the numbers of this line), where column 2 is asked for"},
        {"a word", "0 1\n1 x\n", "inp", 0.5, 1, "line 2: \"x\" is not a finite decimal number (a value of a row)"},
        {"a comma", "0 1\n1,5 2\n", "tab", 0.5, 0,
         "line 2: \"1,5\" is not a finite decimal number (the x of a row)"},
        {"NaN", "0 1\n1 nan\n", "in2", 0.5, 1, "line 2: \"nan\" is not a finite decimal number (a value of a row)"},
        {"infinity", "0 1\ninf 2\n", "ta2", 0.5, 0, "line 2: \"inf\" is not a finite decimal number (the x of a row)"},
        {"an empty file", "", "inp", 0.5, 1, "line 1: the file is empty"},
        {"blanks only", "  \t ", "ta3", 0.5, 0,
         "line 1: no numbers on the line that gives the column count by its numbers"},
        {"an empty first line", "\n0 1\n", "tab", 0.5, 0,
         "line 1: the line that gives the column count by its numbers is empty"},
        {"a heading", "Time x\n0 1\n", "tab", 0.5, 0,
         "line 1: the line that gives the column count by its numbers begins with 'T', where a number is due"},
        {"a heading before the numbers", "Time 1 2\n0 1 2\n", "tab", 0.5, 0,
         "line 1: the line that gives the column count by its numbers begins with 'T', where a number is due"},
        {"an over-long word", "0 1\n1 " + overlongWord + "\n", "inp", 0.5, 1,
         "line 2: \"" + overlongWord.substr(0, 128) +
             "...\" is longer than 128 characters, more than a number takes (a value of a row)"},
        {"an over-long first line", overlongLine + "\n", "tab", 0.5, 0,
         "line 1: more than 65536 numbers, the most columns a table may have"},
        {"a count of no columns", "t\n0\n", "ta2", 0.5, 0,
         "line 2: the number of columns after \"t\" is not a whole number from 1 to 65536"},
        {"a header and no rows", "t\n2\n\"a\"\n\"b\"\n", "in2", 0.5, 1, "line 5: the file ends before its first row"},
        {"its only row cut short", "t\n2\n\"a\"\n\"b\"\n0\n", "tab", 0.5, 0, "line 6: the file ends inside its first row"},
        {"three rows for a second-order look-up", "0 1\n1 2\n2 3\n", "ta2", 1.0, 0,
         "line 3: the table ends after 3 rows, where a second-order look-up needs 4 at least"},
        {"an argument out of the grid's reach", "0 0\n1 1\n2 2\n3 3\n", "ta3", 1e300, 0,
         "line 4: the argument 1e+300 lies more than 1e15 spacings of the rows after them"},
    };
    // Looked up with at(), which throws for a mnemonic that is not listed, so a misspelt case
    // fails instead of being passed over.
    const std::map<std::string, int (TableLookupTest::*)(double, double, double*)> runs = {
        {"inp", &TableLookupTest::Run<inpInstruction>}, {"tab", &TableLookupTest::Run<tabInstruction>},
        {"in2", &TableLookupTest::Run<in2Instruction>}, {"in3", &TableLookupTest::Run<in3Instruction>},
        {"ta2", &TableLookupTest::Run<ta2Instruction>}, {"ta3", &TableLookupTest::Run<ta3Instruction>},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " (" + c.mnemonic + ")");
        // A file name per case, so the path in a message also tells which file was read.
        const std::string path = (directory / ("refused" + std::to_string(index++) + ".txt")).string();
        std::ofstream(path, std::ios::binary) << c.text;
        // Empties the registry, so a case starts without the tables of the cases before it.
        FreeTableFiles();
        Outputs().clear();
        simulator.stopRequested = 0;
        simulator.initializing = 1;
        const bool timed = std::string(c.mnemonic) == "inp" || std::string(c.mnemonic) == "in2" ||
                           std::string(c.mnemonic) == "in3";
        // The argument goes to the clock for the kinds that read at the time, and into the operand
        // for the others. "a column beyond the rows" thus runs inp at time 0.5 with operand 2,
        // while "a word" runs it with operand 1.
        simulator.time = timed ? c.argument : 0.0;
        double value = 0.0;
        EXPECT_EQ((this->*runs.at(c.mnemonic))(Text(path), timed ? c.column : c.argument, &value), 0);
        EXPECT_EQ(simulator.stopRequested, 1);
        // Stops the test here if nothing was shown, since back() on an empty vector is undefined.
        ASSERT_FALSE(Outputs().empty());
        // Only the last message is compared, because for some files the reader puts one of its own
        // before it.
        EXPECT_EQ(Outputs().back(), (Output{'e', "Error reading datafile: " + path + ": " + c.why}));
    }
}

}  // namespace

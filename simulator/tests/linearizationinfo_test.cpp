// Frequency-response settings records: the in-place layout, the table's
// handles, the [Frequency Responses] section (round trip, an older file
// without the range, CR LF lines, a record cut short) and the description.

#include <gtest/gtest.h>

#include <sstream>

#include "simulator/linearisation/linearizationinfo.h"

namespace {

// Fills frequency-response settings records by hand or from text streams, then checks them through
// the plain data struct, the written section and the description lines. The records live in a
// table shared by the tests and are found by their own handle or by the model they belong to. That
// table outlives a test, so the tear-down deletes the model's records and the next test starts
// counting from none. Pointers to records are good only until the record is deleted or the section
// is read again.
constexpr int kModel = 4711;  // the records only keep the handle

class LinearizationInfoTest : public ::testing::Test {
protected:
    void TearDown() override { DeleteLinearizationInfosOfModel(kModel); }
};

TEST_F(LinearizationInfoTest, TableReusesFreedSlotsAndNamesStayReadable)
{
    LinearizationInfo* a = CreateLinearizationInfo(kModel);
    LinearizationInfo* b = CreateLinearizationInfo(kModel);
    // The handle is copied out before the delete, because a must not be read once its record is
    // gone.
    const int freed = a->data.handle;
    DeleteLinearizationInfo(freed);
    EXPECT_EQ(GetLinearizationInfo(freed), nullptr);
    DeleteLinearizationInfo(-5);  // nothing
    LinearizationInfo* c = CreateLinearizationInfo(kModel);
    // The new record takes the freed slot. The order within a model therefore follows the slots
    // and not the time of creation: c, made last, is record 0 and b is record 1.
    EXPECT_EQ(c->data.handle, freed);
    EXPECT_EQ(GetNthLinearizationInfoWithModel(0, kModel), &c->data);
    EXPECT_EQ(GetNthLinearizationInfoWithModel(1, kModel), &b->data);
    EXPECT_EQ(GetNthLinearizationInfoWithModel(2, kModel), nullptr);
    // A name already in the list is not added again: five calls leave four names, with u4 at index
    // 3 and a null entry after it that ends the list.
    for (const char* n : {"u1", "u2", "u1", "u3", "u4"}) b->AddInput(n);
    LinearizationInfoData* d = GetLinearizationInfo(b->data.handle);
    ASSERT_EQ(d->inputCount, 4);
    EXPECT_STREQ(d->inputNames[0], "u1");
    EXPECT_STREQ(d->inputNames[3], "u4");
    EXPECT_EQ(d->inputNames[4], nullptr);
    EXPECT_EQ(d->outputCount, 0);
    // Neither value was set here, so these are the defaults of a new record.
    EXPECT_EQ(d->absoluteTolerance, 1e-6);
    EXPECT_EQ(d->freqRangeMax, 100000);
}

TEST_F(LinearizationInfoTest, SectionRoundTripKeepsTheRange)
{
    LinearizationInfo* r = CreateLinearizationInfo(kModel);
    r->AddInput("in");
    r->AddOutput("out");
    r->data.numeric = 1;
    r->data.atStart = 0;
    r->data.autoFrequencyRange = 0;
    r->data.frequencyInHz = 0;
    // Differs from the default of 0.1, so a reader that skipped the range lines would not pass the
    // check after reading.
    r->data.freqRangeMin = 0.5;
    r->data.freqRangeMax = 2000;
    std::ostringstream out;
    WriteFrequencyResponses(kModel, out, 3.3);
    // The section stores the opposite of atStart: 0 in the record is written as SimulateToTime 1.
    EXPECT_EQ(out.str(),
              "1\nInput\t\"in\"\nOutput\t\"out\"\nNumeric\t1\nAbsoluteTolerance\t1e-06\nRelativeTolerance\t0.001\n"
              "LinearSystemTolerance\t0\nSimulateToTime\t1\nUseAbsTolIfNecessary\t1\nOutputAsLinearSystem\t1\n"
              "AutoFrequencyRange\t0\nFrequencyInHz\t0\nFreqRangeMin\t0.5\nFreqRangeMax\t2000\n"
              "EndFrequencyResponseInfo\n");
    std::istringstream in(out.str());
    // Reading replaces the model's records and does not add to them: one is left, not two. The
    // checks therefore fetch the records afresh and leave r alone.
    ASSERT_EQ(ReadFrequencyResponses(kModel, in), 1);
    const auto records = LinearizationInfosOfModel(kModel);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->data.atStart, 0);
    EXPECT_EQ(records[0]->data.freqRangeMin, 0.5);
    EXPECT_EQ(records[0]->data.frequencyInHz, 0);
}

TEST_F(LinearizationInfoTest, OlderFilesCrLfAndCutRecords)
{
    // Tabs and spaces both separate a key from its value, the unknown key is skipped and the
    // repeated input counts once. The range keys are absent, so those fields keep their defaults.
    std::istringstream older(
        "2\r\nInput\t\"a\"\r\nInput\t\"a\"\r\nOutput\t\"y\"\r\nSimulateToTime\t1\r\nLinearizationTime 3\r\n"
        "Unknown 7\r\nEndFrequencyResponseInfo\r\nInput \"b\"\r\nEndFrequencyResponseInfo\r\n");
    ASSERT_EQ(ReadFrequencyResponses(kModel, older), 1);
    auto records = LinearizationInfosOfModel(kModel);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->Inputs(), std::vector<std::string>{"a"});
    EXPECT_EQ(records[0]->data.atStart, 0);
    EXPECT_EQ(records[0]->data.autoFrequencyRange, 1);
    EXPECT_EQ(records[0]->data.freqRangeMin, 0.1);
    // The blank line breaks the record even though its end line follows. The failed read also
    // leaves none of the two records read before it.
    std::istringstream cut("1\nInput\t\"a\"\n\nEndFrequencyResponseInfo\n");
    EXPECT_EQ(ReadFrequencyResponses(kModel, cut), 0);
    EXPECT_TRUE(LinearizationInfosOfModel(kModel).empty());
    std::istringstream unended("1\nInput\t\"a\"\n");
    EXPECT_EQ(ReadFrequencyResponses(kModel, unended), 0);
    // A count that is no count reads no record; the log says why.
    std::istringstream noCount("x\n");
    // Unlike a cut record this is reported as success, so callers cannot take 1 to mean that
    // records exist.
    EXPECT_EQ(ReadFrequencyResponses(kModel, noCount), 1);
    EXPECT_TRUE(LinearizationInfosOfModel(kModel).empty());
}

TEST_F(LinearizationInfoTest, Description)
{
    LinearizationInfo* r = CreateLinearizationInfo(kModel);
    r->AddInput("u1");
    r->AddInput("u2");
    r->AddOutput("y");
    r->data.linearSystemTolerance = 1e-9;
    r->data.autoFrequencyRange = 0;
    std::vector<std::string> lines;
    r->WriteDescription(lines);
    // Only the first input carries the label. The two range lines are expected because the
    // automatic range is off.
    const std::vector<std::string> want = {"Frequency Response:",
                                           "\tInputs: u1",
                                           "\t        u2",
                                           "\tOutputs: y",
                                           "\tCalculation Type: Symbolic",
                                           "\tAbsolute Tolerance: 1e-06",
                                           "\tRelative Tolerance: 0.001",
                                           "\tLinearSystem Tolerance: 1e-09",
                                           "\tAuto Frequency Range: False",
                                           "\tFrequency Range min: 0.1 {Hz}",
                                           "\tFrequency Range max: 100000 {Hz}",
                                           "\tOutput Type: In Linear System Editor"};
    EXPECT_EQ(lines, want);
    LinearizationInfo* one = CreateLinearizationInfo(kModel);
    // The copy brings the input names along. It has to come before the two assignments below, or
    // it would overwrite them; a tolerance of 0 is then described as Automatic.
    one->CopySettings(*r);
    one->data.linearSystemTolerance = 0;
    one->data.autoFrequencyRange = 1;
    std::vector<std::string> two;
    one->WriteDescription(two);
    EXPECT_EQ(two[1], "\tInputs: u1");
    EXPECT_EQ(two[7], "\tLinearSystem Tolerance: Automatic");
    EXPECT_EQ(GetLinearizationInfo(one->data.handle)->inputCount, 2);
}

}  // namespace

// Where the solvers' printed lines go without a test's sink: standard error,
// whatever the unit; never standard output (a program's results) and never
// the engine's message output (the log, or a box in a host without
// callbacks).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/engineoutput.h"
#include "kernel/solvers/fortranunits.h"

namespace {

std::vector<std::string> engineMessages;

void Remember(const char* text) { engineMessages.emplace_back(text); }

TEST(FortranUnits, EveryUnitWritesItsLinesToStandardError)
{
    const struct {
        int unit;
        const char* line;
    } cases[] = {
        {solvers::FortranUnits::standardOutput, " ***MESSAGE FROM ROUTINE DDASSL IN LIBRARY SLATEC."},
        {solvers::FortranUnits::standardError, " ** On entry to DGEMV parameter number 2 had an illegal value"},
        {7, " WARNING GMRES : "},
        {6, ""},
    };
    for (auto set : {kernel::SetMessageOutput, kernel::SetWarningOutput, kernel::SetErrorOutput}) set(Remember);
    engineMessages.clear();
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        solvers::FortranUnits::WriteLine(c.unit, c.line);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.unit;
        EXPECT_EQ(printed, std::string(c.line) + "\n") << c.unit;
    }
    for (auto set : {kernel::SetMessageOutput, kernel::SetWarningOutput, kernel::SetErrorOutput}) set(nullptr);
    EXPECT_TRUE(engineMessages.empty());
}

}  // namespace

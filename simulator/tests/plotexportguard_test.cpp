// A stream error thrown inside a plot export stays inside the library: the
// export reports it through the message log and gives its neutral result.

#include <gtest/gtest.h>

#include <ostream>
#include <streambuf>

#include "simulator/plots/plotexports.h"
#include "simulator/plots/plotmanager.h"
#include "simulatortest.h"

namespace {

// A device that refuses every character, as a full disk would.
class RefusingBuffer : public std::streambuf {
protected:
    int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST(PlotExportGuard, AThrowingStreamGivesMinusOneAndALogLine)
{
    simtest::UsePrivateProfile();
    const int pm = CreatePlotManager();
    ASSERT_GE(pm, 0);
    ASSERT_GE(PlotManagerCreateGraphPlot(pm), 0);
    RefusingBuffer device;
    std::ostream out(&device);
    out.exceptions(std::ios::badbit | std::ios::failbit);
    EXPECT_EQ(PlotManagerWritePlots(pm, &out, 3.3, ""), -1);
    const std::string line = simtest::LastLogLine();
    EXPECT_EQ(line.rfind("Error: ", 0), 0u) << line;
    EXPECT_EQ(line.find("Unknown exception"), std::string::npos) << line;
    ClearPlotManager(pm);
}

}  // namespace

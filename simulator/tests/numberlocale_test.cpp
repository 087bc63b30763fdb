// Number texts under a locale with a decimal comma: what the library
// writes and reads keeps the "C" form whatever locale its host has chosen.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testlocale.h"
#include "simulator/dialogs/matrixeditor.h"
#include "simulator/linearsystems/editortexts.h"
#include "simulator/packing/packtexts.h"
#include "simulator/plots/plottext.h"
#include "simulator/scene3d/sceneryio.h"

namespace {

class NumberLocaleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!comma.Available()) GTEST_FAIL() << "no de_DE.UTF-8 locale: install the Debian package locales (scripts/install-deps makes it)";
    }
    platform::CommaLocale comma;
};

TEST_F(NumberLocaleTest, TheLocaleReallyWritesACommaOtherwise)
{
    char text[16];
    std::snprintf(text, sizeof text, "%g", 0.5);
    EXPECT_STREQ(text, "0,5");  // what the library must not produce
}

TEST_F(NumberLocaleTest, FormattedTexts)
{
    EXPECT_EQ(PackedSizeText(std::int64_t{3} << 29), "1.5GB");
    EXPECT_EQ(CMatrixEditor::FormatElement(0.5, CMatrixEditor::Real), "0.5");
    EXPECT_EQ(CMatrixEditor::FormatElement(-1.25e-7, CMatrixEditor::Real), "-1.25e-07");
    std::ostringstream plot, scenery;
    PlotTextWriter(plot).Int("Count", 1234567);
    SceneryWriter(scenery).Int("Count", 1234567);
    EXPECT_EQ(plot.str(), "Count\t1234567\n");
    EXPECT_EQ(scenery.str(), "Count\t1234567\n");
}

TEST_F(NumberLocaleTest, ReadTexts)
{
    std::vector<double> c;
    ASSERT_TRUE(editortexts::ReadCoefficients("0.5 1.25", c));
    EXPECT_EQ(c, (std::vector<double>{0.5, 1.25}));
}

}  // namespace

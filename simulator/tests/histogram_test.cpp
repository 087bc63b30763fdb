// Histogram counts against a direct count (half-open bins, the last one
// closed), the edge cases of the binning and the drawn bars.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/draw/displaylist.h"
#include "platform/draw/rasterimage.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/grid.h"
#include "simulator/plots/histogram.h"
#include "simulator/plots/plotmanager.h"
#include "plottest.h"
#include "simulatortest.h"

namespace {

// Fixture for the tests below: each test gets its own manager holding one histogram without data.
// Record stores a run in the manager and points the histogram at it, after which Counts, AutoScale
// and Draw work on those values. The histogram pointer comes from the manager and is not deleted
// here, so it is used only while the manager lives.
class HistogramTest : public ::testing::Test {
protected:
    // The profile and the system colours are set before the histogram is created, so nothing it
    // takes from them at creation depends on an earlier test.
    void SetUp() override
    {
        simtest::UsePrivateProfile();
        draw::ResetSysColors();
        histogram = static_cast<Histogram*>(manager.CreateHistogram());
    }
    // The times are all zero because the counts depend on the values alone; they only have to be
    // as many as the values. A second call with another name moves the histogram to that variable.
    void Record(const std::vector<double>& values, const char* name = "v")
    {
        plottest::RecordRun(manager, "t", name, std::vector<double>(values.size(), 0.0), values);
        histogram->SetVariable(name, nullptr);
    }
    PlotManager manager;
    Histogram* histogram = nullptr;
};

TEST_F(HistogramTest, Defaults)
{
    EXPECT_EQ(histogram->GetKind(), Plot::kHistogram);
    EXPECT_EQ(histogram->IsStored(), 0);
    EXPECT_EQ(histogram->GetNumberOfBars(), 20);
    // A COLORREF holds red in its lowest byte, so 255 is pure red. The drawing test below
    // recognises the bars by this colour.
    EXPECT_EQ(histogram->GetBarColor(), 255u);
    EXPECT_EQ(histogram->GetLineColor(), 0u);
}

TEST_F(HistogramTest, EdgeCases)
{
    Record({0, 1, 2, 3, 4});
    histogram->SetNumberOfBars(2);
    // The range 0 to 4 gives two bars of width 2: [0, 2) holds 0 and 1, and [2, 4] holds 2, 3 and
    // 4 because the last bar includes its right edge.
    EXPECT_EQ(histogram->Counts(), (std::vector<int>{2, 3}));
    histogram->SetNumberOfBars(0);
    EXPECT_TRUE(histogram->Counts().empty());
    histogram->SetNumberOfBars(2000000000);  // absurd: capped, not allocated
    EXPECT_EQ(histogram->Counts().size(), std::size_t(Histogram::kMaxBars));
    Record({5, 5, 5}, "w");  // zero width: all into the first bar
    histogram->SetNumberOfBars(3);
    EXPECT_EQ(histogram->Counts(), (std::vector<int>{3, 0, 0}));
    EXPECT_EQ(histogram->GetXAxis()->GetLabel(), "w");
}

TEST_F(HistogramTest, CountsMatchADirectCount)
{
    std::vector<double> values;
    // A fixed formula rather than random numbers keeps the counts the same in each run, and the
    // uneven spread gives the bars different heights.
    for (int i = 0; i < 997; ++i) values.push_back(std::sin(i * 0.7) * std::exp(std::cos(i * 1.3)));
    Record(values);
    const int N = 7;
    histogram->SetNumberOfBars(N);
    const double lo = *std::min_element(values.begin(), values.end());
    const double hi = *std::max_element(values.begin(), values.end());
    std::vector<int> expected(N, 0);
    for (double v : values)
        for (int b = 0; b < N; ++b) {
            // The right edge of one bin and the left edge of the next are the same expression, so
            // rounding cannot open a gap between neighbours.
            const double left = lo + b * (hi - lo) / N, right = lo + (b + 1) * (hi - lo) / N;
            // The largest value lies on the last right edge and would fail v < right, so it is
            // taken by the second condition. The break counts a value once.
            if ((v >= left && v < right) || (b == N - 1 && v == hi)) {
                ++expected[b];
                break;
            }
        }
    EXPECT_EQ(histogram->Counts(), expected);
    histogram->AutoScale();
    const int top = *std::max_element(expected.begin(), expected.end());
    EXPECT_DOUBLE_EQ(histogram->YAxes()[0]->GetMinimum(), 0);
    // The axis ends a fifth above the highest bar: a top count of 200 would give 240.
    EXPECT_DOUBLE_EQ(histogram->YAxes()[0]->GetMaximum(), 1.2 * top);
    histogram->SetBounds(0, 0, 640, 480);
    auto list = std::make_shared<draw::DisplayList>();
    auto dc = draw::CreateRecordingDC(list);
    histogram->Draw(*dc, nullptr, 1);
    int bars = 0;
    // Only rectangles in the bar colour are counted, so a background filled in another colour does
    // not disturb the number. An empty bin draws no bar, hence the zeros taken off N below.
    for (const auto* f : plottest::ItemsOf(*list, draw::DrawOp::FillRect)) bars += f->color == 255;
    EXPECT_EQ(bars, N - static_cast<int>(std::count(expected.begin(), expected.end(), 0)));
    auto image = draw::CreateImageDC(640, 480);
    histogram->Draw(*image, nullptr, 1);
    EXPECT_TRUE(image->Raster()->SavePng(plottest::PictureDir() + "/histogram.png"));
}

// Values around 0 with the shared Y axis: the X axis's zero lies inside
// the centre bar, yet no axis line stands at it (it would cut the bar and
// stick out above it); the grid line there stays.
TEST_F(HistogramTest, NoCountAxisAtTheValueZero)
{
    std::vector<double> values;
    // The values run from about -2.5 to 3.5, so five bars are about 1.2 wide and the third, from
    // about -0.1 to 1.1, contains zero.
    for (int i = 0; i < 200; ++i) values.push_back(std::sin(i * 0.37) * 3 + 0.5);
    Record(values);
    histogram->SetNumberOfBars(5);
    histogram->AutoScale();
    // The manual range comes after AutoScale and puts zero in the middle of the axis, away from
    // both ends of the plot area.
    histogram->GetXAxis()->SetScaling(Axis::Manual);
    histogram->GetXAxis()->SetMinimum(-5);
    histogram->GetXAxis()->SetMaximum(5);
    ASSERT_TRUE(histogram->GetSharedYAxis());
    histogram->SetBounds(0, 0, 640, 480);
    auto list = std::make_shared<draw::DisplayList>();
    auto dc = draw::CreateRecordingDC(list);
    histogram->Draw(*dc, nullptr, 1);
    // Read after drawing, so that the pixel of zero is worked out from the area the lines were
    // drawn into.
    const draw::Rect a = histogram->GetPlotArea();
    const int zero = plottest::PixelX(*histogram->GetXAxis(), a, 0);
    int gridLines = 0;
    for (const auto* l : plottest::ItemsOf(*list, draw::DrawOp::Polyline)) {
        // Looks for an upright line: exactly two points, both at the pixel of zero, at different
        // heights.
        const bool atZero = l->points.size() == 2 && l->points[0].x == zero && l->points[1].x == zero &&
                            l->points[0].y != l->points[1].y;
        if (!atZero) continue;
        EXPECT_NE(l->state.pen.color, histogram->GetGrid().GetLineColor()) << "an axis line at v = 0";
        gridLines += l->state.pen.color == histogram->GetGrid().GetGridColor();
    }
    EXPECT_EQ(gridLines, 1);
}

TEST_F(HistogramTest, DecadesOnALogarithmicAxis)
{
    // log10 of the values: 0, 0.5, 1, 1.5, 2, 2.5, 3 into three decades.
    std::vector<double> values;
    for (int i = 0; i <= 6; ++i) values.push_back(std::pow(10.0, i * 0.5));
    Record(values);
    // On a linear axis the three bars would be 333 wide and the counts 6, 0 and 1; here the bins
    // are equal in log10, so they hold {0, 0.5}, {1, 1.5} and {2, 2.5, 3}.
    histogram->GetXAxis()->linear = 0;
    histogram->SetNumberOfBars(3);
    EXPECT_EQ(histogram->Counts(), (std::vector<int>{2, 2, 3}));
}

}  // namespace

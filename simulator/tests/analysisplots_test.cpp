// The analysis plots: Bode halves and BodePlot, Nichols chart, Nyquist
// diagram and step response, checked against closed forms and textbook
// values, on the recording back end; each is also rendered to PNG.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <sstream>

#include "platform/draw/displaylist.h"
#include "platform/draw/rasterimage.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/bodeplots.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/grid.h"
#include "simulator/plots/nicholsplot.h"
#include "simulator/plots/nyquistplot.h"
#include "simulator/plots/plotexports.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/plottables.h"
#include "simulator/plots/stepresponseplot.h"
#include "loopplots.h"
#include "plottest.h"
#include "simulatortest.h"

namespace {

using draw::DrawOp;
using plottest::ItemsOf;
constexpr double kPi = 3.141592653589793;

using plottest::Bind;
using plottest::Step2;

// Shared ground for the plot tests. SetUp runs before each test and gives it a private profile and
// reset system colours, so neither stored settings nor an earlier test's colours reach the
// pictures. Each test gets its own manager, and the tests keep raw pointers to the plots it
// creates without deleting them.
class AnalysisPlotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        simtest::UsePrivateProfile();
        draw::ResetSysColors();
    }
    static std::vector<std::string> Texts(const draw::DisplayList& list)
    {
        std::vector<std::string> out;
        for (const auto* item : ItemsOf(list, DrawOp::Text)) out.push_back(item->text);
        return out;
    }
    static bool Has(const std::vector<std::string>& texts, const std::string& t)
    {
        return std::find(texts.begin(), texts.end(), t) != texts.end();
    }
    // Draws the plot once more, on a raster device this time, because the recording device used by
    // the checks yields a list of operations and not pixels. It also sets the bounds to 640 by
    // 480, so geometry read from the plot afterwards belongs to this picture. A failed write is
    // reported but does not end the test.
    void Save(Plot& plot, const char* name)
    {
        auto dc = draw::CreateImageDC(640, 480);
        plot.SetBounds(0, 0, 640, 480);
        plot.Draw(*dc, nullptr, 1);
        EXPECT_TRUE(dc->Raster()->SavePng(plottest::PictureDir() + "/" + name));
    }
    PlotManager manager;
};

// The rectangle is 100 pixels wide and high, so on a 0 to 1 axis a value of 0.005 is exactly half
// a pixel. Columns are counted from left = 10 and rows upwards from bottom = 120: 0.25 gives 120 -
// 25 = 95. On the logarithmic 1 to 100 axis, 1000 lies at 3/2 of the range, which gives 120 - 150
// = -30 without any clipping.
TEST(MarkerMapping, RoundsHalvesAwayFromZero)
{
    const draw::Rect a{10, 20, 110, 120};
    struct Case {
        double v, lo, hi;
        bool log, vertical;
        int pixel;
    } cases[] = {
        {0.005, 0, 1, false, false, 11},   // 0.5 up
        {-0.005, 0, 1, false, false, 9},   // -0.5 down
        {0.004, 0, 1, false, false, 10},   // 0.4 truncated
        {0.25, 0, 1, false, true, 95},     // rows count up from the bottom
        {10, 1, 100, true, false, 60},     // half a decade range
        {1000, 1, 100, true, true, -30},   // beyond the range stays linear
    };
    for (const Case& c : cases) EXPECT_EQ(MapToPixel(a, c.lo, c.hi, c.v, c.log, c.vertical), c.pixel) << c.v;
}

// With a height of 101 the split falls at row 50: the gain half gets 50 rows and the phase half
// the odd one, 51, with no gap between them. Title settings made on the whole plot reach the gain
// half alone, so the title is not shown a second time in the middle of the picture.
TEST_F(AnalysisPlotTest, BodePlotSplitsOddHeightsAndForwards)
{
    BodePlot* bode = static_cast<BodePlot*>(manager.CreateBodePlot());
    EXPECT_EQ(bode->GetKind(), Plot::kBode);
    EXPECT_EQ(bode->IsStored(), 0);
    bode->SetBounds(0, 0, 300, 101);
    EXPECT_EQ(bode->Gain().GetRect(), (draw::Rect{0, 0, 300, 50}));
    EXPECT_EQ(bode->Phase().GetRect(), (draw::Rect{0, 50, 300, 101}));
    EXPECT_EQ(bode->Gain().Title(), "Gain");
    bode->SetTitle("T");
    bode->SetShowTitle(1);
    EXPECT_EQ(bode->Gain().Title(), "T");
    EXPECT_EQ(bode->Phase().Title(), "");
    EXPECT_EQ(bode->Phase().GetShowTitle(), 0);
    EXPECT_EQ(bode->Gain().GetXLinear(), 0);
}

// A loop's Bode plot with both stability margins marked. The numbers agree with each other: a gain
// margin factor of 6 is 20 log10(6) = 15.563 dB, so the gain there is -15.563 dB at -180 degrees,
// and a phase margin of 53.41 degrees puts the phase at -180 + 53.41 = -126.59.
class BodeTest : public AnalysisPlotTest {
protected:
    void SetUp() override
    {
        // The base SetUp goes first, so that the profile and the colours are in place before the
        // plot is built.
        AnalysisPlotTest::SetUp();
        bode = plottest::LoopBode(manager);
        bode->SetBounds(0, 0, 640, 480);
        const double gmDb = 20 * std::log10(6.0);
        // Both halves get both markers, since each margin has something to show in either half.
        // The casts give the two elements one common pointer type, which the braced list needs.
        for (BodeHalfPlot* half : {static_cast<BodeHalfPlot*>(&bode->Gain()), static_cast<BodeHalfPlot*>(&bode->Phase())}) {
            half->AddGainMarginMarker(gmDb, -gmDb, -180, std::sqrt(2.0));
            half->AddPhaseMarginMarker(53.41, -126.59, 0, 0, 0, 0.4457);
        }
    }
    BodePlot* bode = nullptr;
};

// The same markers give different output depending on who draws. The gain half drawn by itself
// must not contain the compact text, while drawing the whole plot must give both the compact and
// the spaced form.
TEST_F(BodeTest, MarkersOnlyWhenDrawnAsHalves)
{
    auto list = std::make_shared<draw::DisplayList>();
    auto dc = draw::CreateRecordingDC(list);
    bode->Gain().Draw(*dc, nullptr, 1);
    EXPECT_FALSE(Has(Texts(*list), "GM=15.563; freq=1.41421"));
    // One list records both draws. Without clearing it, texts left from the first draw could
    // satisfy the checks on the second.
    list->Clear();
    bode->Draw(*dc, nullptr, 1);
    const auto texts = Texts(*list);
    EXPECT_TRUE(Has(texts, "GM=15.563; freq=1.41421"));
    EXPECT_TRUE(Has(texts, "PM=53.41; freq=0.4457"));
    EXPECT_TRUE(Has(texts, "GM = 15.563; freq = 1.41421"));
    EXPECT_TRUE(Has(texts, "PM = 53.41; freq = 0.4457"));
    // Frequency axes aligned; the gain-margin dot where the mapping puts it.
    const draw::Rect g = bode->Gain().GetPlotArea(), p = bode->Phase().GetPlotArea();
    // Equal left and right edges in both halves mean that one frequency falls on the same pixel
    // column in both, even where their vertical axis labels differ in width.
    EXPECT_EQ(g.left, p.left);
    EXPECT_EQ(g.right, p.right);
    // The column is worked out independently of the plot code: the frequency axis covers four
    // decades from 0.01, so sqrt(2) lies at (0.1505 + 2) / 4 = 0.538 of the width.
    const int x = g.left + static_cast<int>(std::round((g.right - g.left) * (std::log10(std::sqrt(2.0)) + 2) / 4));
    const int y = plottest::PixelY(*bode->Gain().GetCurveYAxis(0), g, -20 * std::log10(6.0));
    // The dot is a black filled ellipse in a box of 5 by 5 pixels centred on (x, y). The right and
    // bottom edges are exclusive, hence +3 against -2.
    bool dot = false;
    for (const auto* e : ItemsOf(*list, DrawOp::Ellipse))
        dot |= e->rect == draw::Rect{x - 2, y - 2, x + 3, y + 3} && e->state.brush.color == 0;
    EXPECT_TRUE(dot);
    // The dotted -180 line across the phase half.
    const int row = plottest::PixelY(*bode->Phase().GetCurveYAxis(0), p, -180);
    // Matched on pen style, on having exactly two points and on both ends touching the plot area's
    // edges, so that a dotted grid line at another height or a curve cannot pass for it.
    bool line = false;
    for (const auto* l : ItemsOf(*list, DrawOp::Polyline))
        line |= l->state.pen.style == draw::PS_DOT && l->points.size() == 2 && l->points[0] == draw::Point{p.left, row} &&
                l->points[1] == draw::Point{p.right, row};
    EXPECT_TRUE(line);
    Save(*bode, "bodeplot.png");
}

// Zooming in the gain half must carry the new frequency range over to the phase half and leave the
// phase axis as it was, because the rectangle's height means decibels and not degrees.
TEST_F(BodeTest, ZoomOverOneHalfMovesTheOtherInFrequencyOnly)
{
    auto dc = draw::CreateImageDC(640, 480);
    // The plot is drawn before its area is read, so the zoom rectangle below is given in the
    // pixels of an actual layout.
    bode->Draw(*dc, nullptr, 1);
    const draw::Rect g = bode->Gain().GetPlotArea();
    const double phaseLow = bode->Phase().GetCurveYAxis(0)->GetMinimum();
    // The rectangle runs from a quarter to half of the width. A quarter of four decades is one
    // decade, so the new minimum is 0.01 * 10 = 0.1; the tolerance of 0.01 in the check allows for
    // whole pixels.
    bode->ZoomInArea(draw::Rect{g.left + (g.right - g.left) / 4, g.top + 10, g.left + (g.right - g.left) / 2, g.top + 40});
    EXPECT_DOUBLE_EQ(bode->Gain().GetCurveXAxis(0)->GetMinimum(), bode->Phase().GetCurveXAxis(0)->GetMinimum());
    EXPECT_NEAR(bode->Gain().GetCurveXAxis(0)->GetMinimum(), 0.1, 0.01);
    EXPECT_DOUBLE_EQ(bode->Phase().GetCurveYAxis(0)->GetMinimum(), phaseLow);
    EXPECT_NE(bode->Gain().GetCurveYAxis(0)->GetMinimum(), -100);
}

// Each grid contour is checked against its definition rather than against stored points: with the
// open-loop value G on the contour, the closed loop G / (1 + G) must have the magnitude or phase
// that the contour stands for.
TEST(NicholsGrid, ContoursFollowTheirClosedForms)
{
    for (double M : NicholsPlot::MagnitudeValues()) {
        const auto c = NicholsPlot::MagnitudeContour(M);
        ASSERT_EQ(c.re.size(), 100u);
        for (std::size_t i = 0; i < c.re.size(); ++i) {
            const std::complex<double> G(c.re[i], c.im[i]);
            EXPECT_NEAR(20 * std::log10(std::abs(G / (1.0 + G))), M, 1e-9);
        }
    }
    // |G / (1 + G)| = 1 holds where G is equally far from 0 and -1, which is the vertical line Re
    // G = -0.5. An end at -0.5 - 25i has the magnitude 25.005, or 27.96 dB, and the phase -91.15
    // degrees. The opposite end is its mirror image, taken one turn lower.
    const auto zero = NicholsPlot::ZeroDbContour();
    for (std::size_t i = 0; i < zero.re.size(); ++i) {
        const std::complex<double> G(zero.re[i], zero.im[i]);
        EXPECT_NEAR(std::abs(G / (1.0 + G)), 1.0, 1e-12);
    }
    // Its ends: about (-269 deg, 28 dB) and (-91 deg, 28 dB).
    EXPECT_NEAR(std::atan2(zero.im[100], zero.re[100]) * 180 / kPi - 360, -268.85, 0.01);
    EXPECT_NEAR(std::atan2(zero.im[0], zero.re[0]) * 180 / kPi, -91.15, 0.01);
    EXPECT_NEAR(20 * std::log10(std::hypot(zero.re[0], zero.im[0])), 27.96, 0.01);
    // 6 dB as a plain ratio, 10^(6/20) = 1.995, to compare with |T| below.
    const double m6 = std::pow(10.0, 0.3);
    for (double N : NicholsPlot::PhaseValues()) {
        const auto pieces = NicholsPlot::PhaseContour(N);
        ASSERT_FALSE(pieces.empty());
        int checked = 0;
        for (const auto& piece : pieces)
            for (std::size_t i = 0; i < piece.re.size(); ++i) {
                const std::complex<double> T = std::complex<double>(piece.re[i], piece.im[i]) /
                                               (1.0 + std::complex<double>(piece.re[i], piece.im[i]));
                // Cut at the 6 dB circle; at 0 and -1 the closed-loop phase is undefined.
                if (std::abs(T) >= m6 - 1e-9 || std::hypot(piece.re[i], piece.im[i]) < 1e-6 ||
                    std::hypot(piece.re[i] + 1, piece.im[i]) < 1e-6)
                    continue;
                // The phase is folded into 0 to 180, because points of one constant-phase circle
                // on either side of the real axis differ by 180 degrees. Adding 360 first keeps
                // the argument of fmod positive.
                const double a = std::fmod(std::arg(T) * 180 / kPi + 360, 180);
                // The distance is taken around the fold: 179.99 against a contour of 0 is 0.01 off
                // and not 179.99.
                EXPECT_NEAR(std::fmin(std::fabs(a - N), 180 - std::fabs(a - N)), 0, 1e-7) << N;
                ++checked;
            }
        // The loop skips points near the cut and the singular values. This count makes sure that
        // enough points were really compared and the contour did not pass by being skipped.
        EXPECT_GT(checked, 20) << N;
    }
}

// Checks that the chart's grid and marker labels are there, and then that they can be read: none
// of those inside the plot area may overlap another.
TEST_F(AnalysisPlotTest, NicholsChartLabelsAndMarkers)
{
    NicholsPlot* n = plottest::LoopNichols(manager);
    n->AddGainMarginMarker(15.563, -15.563, -180, 1.41421);
    n->SetBounds(0, 0, 640, 480);
    auto list = std::make_shared<draw::DisplayList>();
    auto dc = draw::CreateRecordingDC(list);
    // An odd colour is set beforehand so that the check after drawing means something: the plot
    // must leave the text colour at 0, whatever the caller had.
    dc->SetTextColor(0x123456);
    n->Draw(*dc, nullptr, 1);
    const auto texts = Texts(*list);
    for (const char* t : {"0 dB", "6 dB", "-20 dB", "-330", "-175", "GM = 15.563; freq = 1.41421"})
        EXPECT_TRUE(Has(texts, t)) << t;
    EXPECT_EQ(dc->GetTextColor(), 0u);
    // Inside the chart no label covers another, and the grid's dashes do not
    // strike them: each grid label sits on a patch of the background.
    auto measure = draw::CreateImageDC(8, 8);
    // The recorded items give a text and its position but no extent, so the size is measured on a
    // separate device with the marker font. The check relies on the labels inside the chart being
    // drawn in that font.
    measure->SelectObject(CreateMarkerFont());
    const draw::Rect area = n->GetPlotArea();
    std::vector<draw::Rect> labels;
    for (const auto* t : ItemsOf(*list, DrawOp::Text)) {
        const draw::Point p = t->points.at(0);
        // Axis texts and titles start outside the plot area and are left out; only labels on the
        // chart itself are compared.
        if (p.x < area.left || p.x >= area.right || p.y < area.top || p.y >= area.bottom) continue;
        const draw::Size size = measure->GetTextExtent(t->text);
        labels.push_back({p.x, p.y, p.x + size.cx, p.y + size.cy});
    }
    // Guards the pair loop below, which would pass without comparing anything if no labels had
    // been collected.
    EXPECT_GT(labels.size(), 10u);
    for (std::size_t i = 0; i < labels.size(); ++i)
        for (std::size_t j = i + 1; j < labels.size(); ++j) {
            const draw::Rect &a = labels[i], &b = labels[j];
            // Two rectangles overlap when they do so in both directions. The strict comparisons
            // let labels touch edge to edge.
            EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
                << i << " and " << j;
        }
    Save(*n, "nicholsplot.png");
}

// Checks the dotted circles by their exact pixel boxes: the unit circle, and the modulus margin's
// circle around -1.
TEST_F(AnalysisPlotTest, NyquistCirclesAndMarkers)
{
    NyquistPlot* q = plottest::LoopNyquist(manager);
    q->SetBounds(0, 0, 640, 480);
    q->AddGainMarginMarker(6, 1.41421);
    q->AddGainMarginMarker(0, 1);  // never inside
    q->AddModulusMarginMarker(0.5, -0.6, -0.3, 0.8);
    auto list = std::make_shared<draw::DisplayList>();
    auto dc = draw::CreateRecordingDC(list);
    q->Draw(*dc, nullptr, 1);
    const draw::Rect a = q->GetPlotArea();
    const Axis& X = *q->GetCurveXAxis(0);
    const Axis& Y = *q->GetCurveYAxis(0);
    // The pixel box of a circle centred on the real axis at cx. Rows grow downwards, so +r gives
    // the top edge and -r the bottom one. The edges are mapped separately, since the two axes may
    // have different scales.
    auto box = [&](double cx, double r) {
        return draw::Rect{plottest::PixelX(X, a, cx - r), plottest::PixelY(Y, a, r), plottest::PixelX(X, a, cx + r),
                          plottest::PixelY(Y, a, -r)};
    };
    std::vector<draw::Rect> circles;
    for (const auto* e : ItemsOf(*list, DrawOp::Ellipse))
        if (e->state.pen.style == draw::PS_DOT) circles.push_back(e->rect);
    // Exactly two are expected, although two gain margins and a modulus margin were added: gain
    // margins bring no circle of their own. The checks that follow depend on the drawing order,
    // unit circle first.
    ASSERT_EQ(circles.size(), 2u);
    EXPECT_EQ(circles[0], box(0, 1));
    EXPECT_EQ(circles[1], box(-1, 0.5));  // |(-0.6, -0.3) - (-1, 0)| = 0.5
    const auto texts = Texts(*list);
    EXPECT_TRUE(Has(texts, "GM = 6; freq = 1.41421"));
    EXPECT_TRUE(Has(texts, "MM = 0.5; freq = 0.8"));
    EXPECT_FALSE(Has(texts, "GM = 0; freq = 1"));
    Save(*q, "nyquistplot.png");
}

// The finders return fractional sample indices, so a time is the index times dt. The tolerance of
// 1e-3 is a tenth of a sample step, which only interpolation between samples can meet.
TEST(StepResponseMarks, RiseAndSettlingMatchTheClosedForm)
{
    const double z = 0.5, dt = 0.01;
    std::vector<double> y;
    for (int i = 0; i <= 2000; ++i) y.push_back(Step2(i * dt, z));
    double p10, p90, ps;
    ASSERT_EQ(FindRiseTimeIndices(y.data(), int(y.size()), 1.0, p10, p90), 1);
    ASSERT_EQ(FindSettlingIndex(y.data(), int(y.size()), 1.0, ps), 1);
    // Independent: a scan of the closed form on a 100 times finer grid.
    double t10 = -1, t90 = -1, tSettle = 0;
    for (int i = 0; i <= 2000000; ++i) {
        const double t = i * 1e-5, v = Step2(t, z);
        // Rise times are first crossings, kept by the test for a negative value. The settling time
        // is the last moment outside the 5 % band, so it is overwritten each time the response
        // leaves the band again.
        if (t10 < 0 && v > 0.1) t10 = t;
        if (t90 < 0 && v > 0.9) t90 = t;
        if (std::fabs(v - 1) > 0.05) tSettle = t;
    }
    EXPECT_NEAR(p10 * dt, t10, 1e-3);
    EXPECT_NEAR(p90 * dt, t90, 1e-3);
    EXPECT_NEAR(ps * dt, tSettle, 1e-3);
    // Overshoot e^(-pi z / sqrt(1 - z^2)) = 16.3 %.
    EXPECT_NEAR(*std::max_element(y.begin(), y.end()) - 1, std::exp(-kPi * z / std::sqrt(1 - z * z)), 1e-4);
}

TEST(StepResponseMarks, EdgeCases)
{
    double a, b;
    const double few[] = {0, 0.5, 1};
    // The two levels lie in different pairs here, (0, 0.5) and (0.5, 1), yet three samples are
    // refused.
    EXPECT_EQ(FindRiseTimeIndices(few, 3, 1.0, a, b), 0);
    const double jump[] = {0, 0, 1, 1, 1};
    EXPECT_EQ(FindRiseTimeIndices(jump, 5, 1.0, a, b), 0);  // both levels in one pair
    // With a steady state of zero, 10 % and 90 % of it are the same level, so there is no rise to
    // measure.
    EXPECT_EQ(FindRiseTimeIndices(jump, 5, 0.0, a, b), 0);
    // A sample exactly at 10 % is no crossing: the pair (0.05, 0.3) crosses.
    const double exact[] = {0, 0.1, 0.05, 0.3, 0.95, 1};
    ASSERT_EQ(FindRiseTimeIndices(exact, 6, 1.0, a, b), 1);
    EXPECT_NEAR(a, 2 + 0.05 / 0.25, 1e-12);
    EXPECT_NEAR(b, 3 + 0.6 / 0.65, 1e-12);
    const double endsOutside[] = {0, 1, 1, 1, 1.2};
    // The last sample, 1.2, is outside the band of 0.95 to 1.05, so the response has not settled
    // by the end of the data.
    EXPECT_EQ(FindSettlingIndex(endsOutside, 5, 1.0, a), 0);
    const double allInside[] = {1, 1.01, 0.99, 1, 1};
    // A response that never leaves the band has no entry into it, and that too is reported as 0.
    EXPECT_EQ(FindSettlingIndex(allInside, 5, 1.0, a), 0);
    const double negative[] = {0, -1.2, -0.9, -1, -1};
    // For a steady state of -1 the band is -1.05 to -0.95. The entry lies between -0.9 and -1,
    // halfway, so the index is 2.5.
    ASSERT_EQ(FindSettlingIndex(negative, 5, -1.0, a), 1);
    EXPECT_NEAR(a, 2 + (-0.95 + 0.9) / (-1 + 0.9), 1e-12);
}

// The deviation is a percentage of the steady state, (1.25 - 1) / 1 = 25 %, except when that is
// zero: then the peak itself, 0.5, is shown. For a negative steady state the peak beyond it is
// called an undershoot.
TEST_F(AnalysisPlotTest, StepResponseLabels)
{
    struct Case {
        std::vector<double> y;
        double steady;
        const char* text;
    } cases[] = {{{0, 0.5, 1.25, 1, 1, 1, 1}, 1, "overshoot = 25%"},
                 {{0, 0.5, 1.08, 1, 1, 1, 1}, 1, "overshoot = 8%"},
                 {{0, 0.2, 0.5, 0.1, 0, 0, 0}, 0, "overshoot = 0.5"},
                 {{0, -0.5, -1.3, -1, -1, -1, -1}, -1, "undershoot = 30%"}};
    for (const Case& c : cases) {
        // A manager for each case, so that the runs recorded under the same names "t" and "y" stay
        // apart.
        PlotManager m;
        plottest::RecordRun(m, "t", "y", {0, 1, 2, 3, 4, 5, 6}, c.y);
        auto* plot = static_cast<StepResponsePlot*>(m.CreateStepResponsePlot());
        Bind(*plot, "t", "y", 0, 6, -1.5, 1.5);
        plot->SetBounds(0, 0, 640, 480);
        auto list = std::make_shared<draw::DisplayList>();
        auto dc = draw::CreateRecordingDC(list);
        plot->Draw(*dc, nullptr, 1);
        EXPECT_FALSE(Has(Texts(*list), c.text)) << "infinite steady state by default";
        plot->SetSteadyState(c.steady, 0, 1);
        // Cleared so that the texts below come from the draw made after the steady state was set.
        list->Clear();
        plot->Draw(*dc, nullptr, 1);
        EXPECT_TRUE(Has(Texts(*list), c.text)) << c.text;
        EXPECT_TRUE(Has(Texts(*list), FormatLabel("Steady State = %lg", c.steady)));
    }
}

TEST_F(AnalysisPlotTest, StepResponsePicture)
{
    StepResponsePlot* plot = plottest::DampedStep(manager);
    auto list = std::make_shared<draw::DisplayList>();
    auto dc = draw::CreateRecordingDC(list);
    plot->SetBounds(0, 0, 640, 480);
    plot->Draw(*dc, nullptr, 1);
    const auto texts = Texts(*list);
    int found = 0;
    // Only the beginnings are compared, since the times that follow depend on the simulated data.
    // Each match adds one, so the sum of 2 expects one label of each sort.
    for (const auto& s : texts) found += s.rfind("rise time = ", 0) == 0 || s.rfind("settling time = ", 0) == 0;
    EXPECT_EQ(found, 2);
    EXPECT_TRUE(Has(texts, "overshoot = 25%"));  // e^(-0.4 pi / sqrt 0.84) = 25.4 %
    Save(*plot, "stepresponseplot.png");
}

// Several plot types share kind 0, so the kind alone does not identify a type. An invalid manager
// index must give -1 rather than a plot.
TEST_F(AnalysisPlotTest, CreateExportsRegisterEveryKind)
{
    simtest::UsePrivateProfile();
    const int pm = CreatePlotManager();
    using Create = int (*)(int);
    const struct {
        Create create;
        int kind;
    } kinds[] = {{PlotManagerCreateStepResponsePlot, 0}, {PlotManagerCreateBodePlot, 2},
                 {PlotManagerCreateBodeGainPlot, 0},     {PlotManagerCreateBodePhasePlot, 0},
                 {PlotManagerCreatePoleZeroPlot, 3},     {PlotManagerCreateNyquistPlot, 0},
                 {PlotManagerCreateNicholsPlot, 0},      {PlotManagerCreateHistogram, 4}};
    for (const auto& k : kinds) {
        EXPECT_EQ(k.create(-5), -1);
        const int index = k.create(pm);
        // A fatal check, because the index is used to look up the plot on the next line.
        ASSERT_GE(index, 0);
        EXPECT_EQ(GetGraphPlot(index)->GetKind(), k.kind);
    }
    ClearPlotManager(pm);
}

// Builds a four-plot text from one written graph plot by changing only the type word in front of
// the same body, so the test needs no hand-written copy of the plot format.
TEST_F(AnalysisPlotTest, ReaderCreatesTheNamedKinds)
{
    GraphPlot* g = static_cast<GraphPlot*>(manager.CreateGraphPlot());
    std::ostringstream out;
    ASSERT_EQ(manager.WritePlots(out, 3.2, ""), 1);
    // Cuts off what the writer puts before the first plot, since the count is written anew below.
    const std::string block = out.str().substr(out.str().find("GraphPlot"));
    (void)g;
    std::string text = "4\n";
    for (const char* word : {"StepResponsePlot", "BodePlot", "NyquistPlot", "Histogram"})
        text += word + block.substr(std::string("GraphPlot").size());
    PlotManager read;
    std::istringstream in(text);
    ASSERT_EQ(read.ReadPlots(in, 3.2), 1);
    ASSERT_EQ(read.GetPlotCount(), 4);
    // Step response and Nyquist plots both report kind 0, so their class is checked by a cast;
    // Bode plots and histograms have kinds of their own.
    EXPECT_NE(dynamic_cast<StepResponsePlot*>(read.GetPlot(0)), nullptr);
    EXPECT_EQ(read.GetPlot(1)->GetKind(), Plot::kBode);
    EXPECT_NE(dynamic_cast<NyquistPlot*>(read.GetPlot(2)), nullptr);
    EXPECT_EQ(read.GetPlot(3)->GetKind(), Plot::kHistogram);
    EXPECT_EQ(read.GetPlot(3)->IsStored(), 0);
}

}  // namespace

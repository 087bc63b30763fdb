// Slider ticks on the desktop: each slider shows as many ticks as the
// layer's slider has, on the sides its style asks for (below or right by
// default, above or left, both, none).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/gtk/tests/desktop.h"
#include "platform/ui/rangecontrols.h"

namespace {

using namespace ui;

// Checks that the ticks seen on the screen are those the layer's slider reports. The dialog holds
// one slider for each row of kCases. While DoModal runs, the person counts the ticks in a picture
// of each widget with ShownMarks and asks the matching CSliderCtrl for its ticks and sides. Both
// results are stored in table order, so one index serves the case, its two results and its
// expected counts. They are compared once DoModal has returned and the person has been joined.
constexpr char kCaption[] = "Desktop Slider Ticks";

struct Case {
    const char* name;
    int id;
    Rect rect;  // dialog units
    std::uint32_t style;
    // Set for each case, but it counts only together with TBS_AUTOTICKS: the cases without that
    // style have frequency 1 and still expect just the two end ticks.
    int frequency;
};

// Range 0..8 with the thumb at 5: no tick stands under the thumb.
const Case kCases[] = {
    {"EndsBelow", 700, {10, 10, 210, 26}, 0, 1},
    {"EveryThirdBelow", 701, {10, 32, 210, 48}, TBS_AUTOTICKS, 3},
    {"EverySecondAbove", 702, {10, 54, 210, 70}, TBS_AUTOTICKS | TBS_TOP, 2},
    {"EveryFourthOnBothSides", 703, {10, 76, 210, 98}, TBS_AUTOTICKS | TBS_BOTH, 4},
    {"None", 704, {10, 104, 210, 120}, TBS_AUTOTICKS | TBS_NOTICKS, 1},
    {"VerticalEndsRight", 705, {230, 10, 250, 170}, TBS_VERT, 1},
    {"VerticalEverySecondLeft", 706, {260, 10, 280, 170}, TBS_VERT | TBS_LEFT | TBS_AUTOTICKS, 2},
};

class Sliders : public CDialog {
public:
    Sliders()
    {
        SetCaption(kCaption);
        SetSize(300, 200);
        // The focus on the button: a focused slider would show a frame.
        Declare(ControlKind::DefPushButton, IDOK, "OK", {240, 180, 290, 194}, WS_TABSTOP);
        for (const Case& c : kCases) Declare(ControlKind::Slider, c.id, "", c.rect, c.style);
    }

protected:
    bool OnInitDialog() override
    {
        CDialog::OnInitDialog();
        for (const Case& c : kCases) {
            auto* slider = Control<CSliderCtrl>(c.id);
            // The range comes first, so that position 5 lies inside it when it is set.
            slider->SetRange(0, 8);
            slider->SetPos(5);
            slider->SetTicFreq(c.frequency);
        }
        return true;
    }
};

// Both fields stay -1 when the widget, its picture or its channel is not found. That differs from
// 0, a slider that was read and has no ticks, so the case without ticks cannot pass on a failed
// reading.
struct Marks {
    int before = -1;  // ticks above (left of) the channel
    int after = -1;   // below (right of) it
};

// The ticks the desktop shows beside a slider's channel: dark marks away
// from the thumb, counted as runs along the slider.
Marks ShownMarks(int id)
{
    return desktop::OnDesktop<Marks>([id] {
        Marks marks;
        GtkWidget* widget = desktop::detail::Shown(kCaption, id);
        if (!widget || !GTK_IS_RANGE(widget)) return marks;
        const bool vertical = gtk_orientable_get_orientation(GTK_ORIENTABLE(widget)) == GTK_ORIENTATION_VERTICAL;
        const int width = gtk_widget_get_allocated_width(widget), height = gtk_widget_get_allocated_height(widget);
        GtkWidget* top = gtk_widget_get_toplevel(widget);
        int x = 0, y = 0;
        if (!gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y)) return marks;
        GdkPixbuf* shown = gdk_pixbuf_get_from_window(gtk_widget_get_window(top), x, y, width, height);
        if (!shown) return marks;
        const guchar* px = gdk_pixbuf_get_pixels(shown);
        const int stride = gdk_pixbuf_get_rowstride(shown), channels = gdk_pixbuf_get_n_channels(shown);
        const auto pixel = [&](int along, int across) {
            // Along runs the way the thumb moves and across at right angles to it, so the counting
            // below serves both orientations. Rows are stepped by the stride, since a pixbuf may
            // pad them.
            return px + (vertical ? along : across) * stride + (vertical ? across : along) * channels;
        };
        const auto dark = [&](int along, int across) {
            const guchar* p = pixel(along, across);
            return p[0] + p[1] + p[2] < 3 * 100;
        };
        // Each channel must be within 11 of 0xf0 (240), so 229 to 251 pass and 228 does not.
        const auto ground = [&](int along, int across) {
            const guchar* p = pixel(along, across);
            return std::abs(p[0] - 0xf0) < 12 && std::abs(p[1] - 0xf0) < 12 && std::abs(p[2] - 0xf0) < 12;
        };
        int thumb0 = 0, thumb1 = 0;
        gtk_range_get_slider_range(GTK_RANGE(widget), &thumb0, &thumb1);
        const int along = vertical ? height : width, across = vertical ? width : height;
        // The thumb and two pixels on either side are left out, as its dark edge would count as a
        // tick.
        const auto clear = [&](int a) { return a < thumb0 - 2 || a > thumb1 + 2; };
        // The channel: the lines across which most of the slider is not the ground.
        int channel0 = -1, channel1 = -1;
        for (int c = 0; c < across; ++c) {
            int filled = 0, counted = 0;
            for (int a = 0; a < along; ++a)
                if (clear(a)) ++counted, filled += !ground(a, c);
            // More than half must be filled: with 200 clear positions, 101 make a channel line and
            // 100 do not. A line that only crosses a few ticks is mostly ground, so it stays
            // outside the channel.
            if (counted > 0 && filled * 2 > counted) {
                if (channel0 < 0) channel0 = c;
                channel1 = c;
            }
        }
        if (channel0 >= 0) {
            marks.before = marks.after = 0;
            bool inBefore = false, inAfter = false;
            for (int a = 0; a < along; ++a) {
                bool before = false, after = false;
                for (int c = 0; clear(a) && c < across; ++c) {
                    if (c < channel0 && dark(a, c)) before = true;
                    if (c > channel1 && dark(a, c)) after = true;
                }
                // A tick is counted where its run begins, so one that is three pixels thick adds
                // 1, not 3. A position without a dark mark ends the run.
                marks.before += before && !inBefore;
                marks.after += after && !inAfter;
                inBefore = before;
                inAfter = after;
            }
        }
        g_object_unref(shown);
        return marks;
    });
}

class DesktopSliders : public desktop::Fixture {};

TEST_F(DesktopSliders, TicksShowWhereTheLayerHasThem)
{
    Sliders dialog;
    std::vector<Marks> shown, layer;
    desktop::Person person([&] {
        if (!desktop::WaitForWindow(kCaption)) return;
        desktop::Pictures(kCaption, "slider_ticks");
        for (const Case& c : kCases) {
            shown.push_back(ShownMarks(c.id));
            // What the layer's slider has.
            layer.push_back(desktop::OnDesktop<Marks>([&dialog, id = c.id] {
                const auto* slider = dialog.Control<CSliderCtrl>(id);
                const int ticks = static_cast<int>(slider->TickPositions().size());
                return Marks{slider->TicksBefore() ? ticks : 0, slider->TicksAfter() ? ticks : 0};
            }));
        }
        desktop::Key("Return", desktop::WindowId(kCaption));
        desktop::EscapeWhileShown(kCaption);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    person.Join();
    // Stops here if the window never came up, since the loop below indexes both vectors by case.
    ASSERT_EQ(shown.size(), std::size(kCases));
    // Pairs of before and after. Over 0..8 a frequency of 3 gives 0, 3, 6 and the end 8, so four
    // ticks; 2 gives five, and 4 gives three on each side.
    const int expected[][2] = {{0, 2}, {0, 4}, {5, 0}, {3, 3}, {0, 0}, {0, 2}, {5, 0}};
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(layer[i].before, expected[i][0]) << kCases[i].name;
        EXPECT_EQ(layer[i].after, expected[i][1]) << kCases[i].name;
        EXPECT_EQ(shown[i].before, layer[i].before) << kCases[i].name;
        EXPECT_EQ(shown[i].after, layer[i].after) << kCases[i].name;
    }
}

}  // namespace

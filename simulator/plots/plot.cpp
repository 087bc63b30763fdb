/*
 * Keeps the state that plots share, paints a plot into its window, stores its background settings
 * and finds room for labels. Redraw calls the virtual Draw on a memory bitmap and copies the
 * result, while the two functions for new and last points draw straight onto the window. The
 * background settings come from the user profile at construction and can be replaced by Read,
 * which expects the keys in the order Write puts them out. The label functions at the end need no
 * plot: they work on rectangles alone.
 */
#include "simulator/plots/plot.h"

#include <algorithm>
#include <cmath>

#include "platform/draw/windowsurface.h"
#include "platform/profile.h"
#include "platform/windows.h"
#include "simulator/plots/numericalvalues.h"
#include "simulator/plots/plotkeyvalues.h"
#include "simulator/plots/plotpropertiessheet.h"
#include "simulator/plots/plottext.h"

namespace {

// The file name without folder and extension, for either separator.
std::string BaseName(const std::string& path)
{
    // The folder is cut off first, so a dot in a folder name does not count. Only the last
    // extension goes: "runs/a.b.txt" gives "a.b". A name whose only dot comes first, such as
    // ".cfg", stays whole.
    const auto slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

}  // namespace

// During construction the virtual call reaches Plot's own ReadDefaults; a derived class that
// overrides it must call its version from its own constructor.
Plot::Plot(PlotManager* owner) : owner(owner) { ReadDefaults(); }

Plot::Plot(PlotManager* owner, const draw::Rect& r) : rect(r), owner(owner) { ReadDefaults(); }

Plot::~Plot()
{
    // Both calls get the bare pointer when the derived part is already gone, so they may use it
    // for comparison but not for calls that need the derived class.
    ForgetNumericalValuesOf(this);
    ClosePlotPropertiesOf(this);
}

void Plot::SetBounds(int left, int top, int right, int bottom) { SetRect(draw::Rect{left, top, right, bottom}); }

void Plot::SetUseWindowsDefaultColors(int flag)
{
    useWindowsColors = flag;
    // Fetched again here, so a system colour changed since construction is picked up.
    if (flag == 1) systemColor = draw::GetSysColor(draw::COLOR_BTNFACE);
}

void Plot::Redraw()
{
    // The handle may outlive its window, so it is checked before each use.
    if (!window || !platform::IsWindow(window)) return;
    auto dc = draw::GetDC(window);
    if (!dc) return;
    draw::Rect client;
    draw::GetClientRect(window, client);
    auto memory = draw::CreateCompatibleDC(dc.get());
    // The bitmap covers the whole client area, not just the plot, so Draw can use window
    // coordinates and BitBlt the same offsets on both sides. An empty client area, as in a
    // minimised window, still gets a bitmap of 1 by 1.
    memory->SelectObject(draw::CreateCompatibleBitmap(dc.get(), std::max(1, client.Width()), std::max(1, client.Height())));
    Draw(*memory, nullptr, 1);
    dc->BitBlt(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, *memory, rect.left, rect.top,
               draw::SRCCOPY);
    draw::ReleaseDC(window, dc);
}

void Plot::DrawNewPointsOnWindow()
{
    if (!window || !platform::IsWindow(window)) return;
    auto dc = draw::GetDC(window);
    if (!dc) return;
    // No background is painted and no bitmap is used: the points are added to the picture already
    // on the window.
    DrawNewPoints(*dc);
    draw::ReleaseDC(window, dc);
}

void Plot::DrawLastPointsOnWindow(int n)
{
    if (!window || !platform::IsWindow(window)) return;
    auto dc = draw::GetDC(window);
    if (!dc) return;
    DrawLastPoints(n, *dc);
    draw::ReleaseDC(window, dc);
}

void Plot::Draw(draw::DeviceContext& target, const draw::DeviceContext*, int)
{
    // Paper gets white, whatever colour is chosen for the screen.
    const draw::COLORREF fill = target.IsPrinting() ? 0xFFFFFF : ShownBackground();
    target.FillSolidRect(rect, fill);
}

void Plot::ReadDefaults()
{
    // Has to come first: the system colour is the default for a missing BGColor entry.
    systemColor = draw::GetSysColor(draw::COLOR_BTNFACE);
    backgroundColor = static_cast<draw::COLORREF>(
        platform::GetProfileInt("GraphPlot", "BGColor", static_cast<int>(systemColor)));
    useWindowsColors = platform::GetProfileInt("GraphPlot", "UseWindowsDefaultColors", 1);
}

void Plot::WriteDefaults()
{
    platform::WriteProfileInt("GraphPlot", "BGColor", static_cast<int>(backgroundColor));
    platform::WriteProfileInt("GraphPlot", "UseWindowsDefaultColors", useWindowsColors);
}

int Plot::Write(PlotTextWriter& out, double)
{
    out.Int("UseWindowsDefaultColors", useWindowsColors);
    out.Color("BGColor", backgroundColor);
    return out.Good() ? 1 : 0;
}

int Plot::Read(PlotTextReader& in, double)
{
    // Each a key line of one value; the colours' switch may be missing.
    std::string word = in.Word();
    if (word == "UseWindowsDefaultColors") {
        int flag = 0;
        // The member is set only in the last branch, so a refused value leaves the former setting
        // in place.
        if (!in.Int(flag) || !in.LineEnds())
            in.Refuse("UseWindowsDefaultColors is not followed by a whole number alone");
        else if (const std::string problem = KeyValueProblem(PlotKeyValues(), word, flag); !problem.empty())
            in.Refuse(problem);
        else
            useWindowsColors = flag;
        word = in.Word();
    }
    if (word != "BGColor")
        in.Refuse("\"" + word.substr(0, 64) + "\" stands where BGColor belongs");
    else if (!in.Color(backgroundColor) || !in.LineEnds())
        in.Refuse("BGColor is not followed by a colour alone");
    // Returned after a refusal too; problems are reported through the reader, not through this
    // result.
    return 1;
}

void Plot::UpdateDefaultTitle(const std::string& newPath, const std::string& oldPath)
{
    // Replaces only an empty title or one taken from the old file name: with "run1.txt" renamed to
    // "run2.txt", "run1" becomes "run2" but "Speed" stays.
    if (title.empty() || title == BaseName(oldPath)) title = BaseName(newPath);
}

int VisualPlot::Write(PlotTextWriter& out, double version)
{
    out.Line("VisualPlot");
    return Plot::Write(out, version);
}

int FindOverlappingRect(const std::vector<draw::Rect>& placed, const draw::Rect& r, int margin)
{
    const draw::Rect g{r.left - margin, r.top - margin, r.right + margin, r.bottom + margin};
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const draw::Rect& p = placed[i];
        // The strict comparison lets edges touch. With a margin of 2 a gap of 2 pixels is free and
        // a gap of 1 is an overlap.
        if (std::max(g.left, p.left) < std::min(g.right, p.right) && std::max(g.top, p.top) < std::min(g.bottom, p.bottom))
            return static_cast<int>(i);
    }
    return -1;
}

bool RectInsideWithMargin(const draw::Rect& r, const draw::Rect& area, int margin)
{
    return r.left - margin >= area.left && r.right + margin <= area.right && r.top - margin >= area.top &&
           r.bottom + margin <= area.bottom;
}

int PlaceLabelRect(const std::vector<draw::Rect>& placed, draw::Rect& label, const draw::Rect& area, int margin)
{
    auto free = [&](const draw::Rect& r) {
        return FindOverlappingRect(placed, r, margin) < 0 && RectInsideWithMargin(r, area, margin);
    };
    if (free(label)) return 1;
    // The margin is also the step of the radius below, so without this exit a margin of 0 would
    // loop forever.
    if (margin <= 0) return 0;
    const int x0 = label.left, y0 = label.top, w = label.right - label.left, h = label.bottom - label.top;
    // Rings grow by one margin at a time until the radius reaches the larger side of the area, so
    // nearer places win.
    for (int r = margin; r < area.right - area.left || r < area.bottom - area.top; r += margin) {
        // From straight up, once round in steps of 18 degrees. With a margin of 10 the first
        // candidate lies at (0, -10) from the start, the next at (3, -9), cut towards zero.
        for (double a = -1.5707963267948966; a < 4.71238898038469; a += 0.3141592653589793) {
            const int x = x0 + static_cast<int>(std::trunc(r * std::cos(a)));
            const int y = y0 + static_cast<int>(std::trunc(r * std::sin(a)));
            const draw::Rect candidate{x, y, x + w, y + h};
            if (free(candidate)) {
                label = candidate;
                return 1;
            }
        }
    }
    return 0;
}

// The drawing canvas: opening and closing, pen, brush and font settings,
// and the drawing exports.

#include "shellkit/canvas.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/atomicfile.h"
#include "platform/clipboard.h"
#include "platform/draw/metafilewriter.h"
#include "platform/draw/windowsurface.h"
#include "shellkit/canvasstate.h"
#include "shellkit/guardedexport.h"
#include "shellkit/shellkit.h"

namespace shellkit {

namespace {

// Points per call beyond which a count is taken as a caller's mistake.
constexpr int kMaxPoints = 1 << 20;

// Keeps a single canvas whose drawing calls are recorded and turned into an enhanced metafile at
// the end. DrawInitialize opens it, the drawing exports return 0 unless it is open, and
// DrawTerminate writes the recording to the named file or the clipboard and closes it. The setters
// store values in shared settings and replace the canvas's pen, brush or font; the pen is rebuilt
// from style, width and colour together, so changing one keeps the other two. Opening puts in a
// default pen and brush and no font, so the setters take effect on a drawing only when called
// after it.
draw::HGDIOBJ KeptPen()
{
    const DrawSettings& s = SharedDrawSettings();
    return draw::CreatePen(s.penStyle, s.penWidth, s.currentColour);
}

// Outline leaves the inside unpainted and Fill leaves out the border, each by selecting the stock
// null object for the other part.
enum class Use { Outline, Fill, Both };

// Selects what an operation needs and puts back what was there.
class Selection {
public:
    Selection(Canvas& c, Use use) : dc_(*c.metafile)
    {
        // SelectObject hands back the object that was selected before, which the destructor needs.
        pen_ = dc_.SelectObject(use == Use::Fill ? draw::GetStockObject(draw::NULL_PEN) : c.pen);
        brush_ = dc_.SelectObject(use == Use::Outline ? draw::GetStockObject(draw::NULL_BRUSH) : c.brush);
    }
    // Runs on exceptions too, so a failed drawing call does not leave its pen or brush selected
    // for the next one.
    ~Selection()
    {
        dc_.SelectObject(pen_);
        dc_.SelectObject(brush_);
    }
    // A copy would put the old objects back a second time, perhaps in the middle of another
    // selection.
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

private:
    // Only a reference, so the canvas must not be closed or reopened while a Selection lives.
    draw::DeviceContext& dc_;
    draw::HGDIOBJ pen_, brush_;
};

// Closes the clipboard this thread opened, however the copy ends.
struct OpenedClipboard {
    OpenedClipboard() = default;
    // Closes without a check, so the object may be created only after OpenClipboard has succeeded.
    ~OpenedClipboard() { platform::CloseClipboard(); }
    OpenedClipboard(const OpenedClipboard&) = delete;
    OpenedClipboard& operator=(const OpenedClipboard&) = delete;
};

draw::Rect ToRect(const KvxRect& r) { return draw::Rect{r.left, r.top, r.right, r.bottom}; }

// The polyline and polygon exports, guarded.
int Points(const KvxPoint* points, int count, Use use, bool closed)
{
    return GuardedExport(0, [&]() -> int {
        Canvas& c = TheCanvas();
        // The count is checked before the reserve and the loop, so a negative or huge one neither
        // allocates nor reads from the caller's array.
        if (!c.open || !points || count < 1 || count > kMaxPoints) return 0;
        std::vector<draw::Point> p;
        p.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) p.push_back(draw::Point{points[i].x, points[i].y});
        Selection selection(c, use);
        // A polygon joins the last point to the first: three points give three sides, where the
        // polyline gives two.
        if (closed)
            c.metafile->Polygon(p.data(), count);
        else
            c.metafile->Polyline(p.data(), count);
        return 1;
    });
}

// The rectangle and ellipse exports, guarded.
int Shape(const KvxRect& r, Use use, bool ellipse)
{
    return GuardedExport(0, [&]() -> int {
        Canvas& c = TheCanvas();
        if (!c.open) return 0;
        Selection selection(c, use);
        if (ellipse)
            c.metafile->Ellipse(r.left, r.top, r.right, r.bottom);
        else
            c.metafile->Rectangle(r.left, r.top, r.right, r.bottom);
        return 1;
    });
}

}  // namespace

// Built at the first call and kept until the program ends; opening and closing change its members
// and never replace the object.
Canvas& TheCanvas()
{
    static Canvas canvas;
    return canvas;
}

bool OpenCanvas(platform::HWND window, const draw::Rect& rect, const char* fileName)
{
    Canvas& c = TheCanvas();
    // Closing only releases, so a picture still open at this point is dropped without being
    // written.
    if (c.open) CloseCanvas();
    auto reference = draw::GetDC(window);
    if (!reference) return false;
    // Window pixels to 0.01 mm of the reference device; 64-bit, so large
    // coordinates do not overflow.
    const long long w = reference->GetDeviceCaps(draw::HORZSIZE);
    const long long h = reference->GetDeviceCaps(draw::VERTSIZE);
    const long long x = reference->GetDeviceCaps(draw::HORZRES);
    const long long y = reference->GetDeviceCaps(draw::VERTRES);
    // The frame's members are int, so results beyond that range stop at its ends and do not wrap.
    const auto clamp = [](long long v) {
        return static_cast<int>(std::max<long long>(std::min<long long>(v, 2147483647LL), -2147483647LL));
    };
    c.frame = draw::Rect{clamp(w * rect.left * 100 / x - 10), clamp(h * rect.top * 100 / y - 10),
                         clamp(w * rect.right * 100 / x + 10), clamp(h * rect.bottom * 100 / y + 10)};
    if (fileName) {
        // A name that cannot be written fails the opening; the file itself
        // is replaced only when the drawing ends (DrawTerminate), so an old
        // one stays whole until then.
        platform::AtomicFile probe;
        if (std::string why; !probe.Open(fileName, why)) {
            // The device is still in the local variable and CloseCanvas would not find it, so it
            // is given back here; the canvas stays closed.
            draw::ReleaseDC(window, reference);
            return false;
        }
        probe.Discard();
        c.fileName = fileName;
    } else {
        // CloseCanvas leaves the name in place, so without this a clipboard drawing would go to
        // the previous file.
        c.fileName.reset();
    }
    c.window = window;
    c.reference = std::move(reference);
    c.rect = rect;
    // Shared between the canvas and its recording context: drawing fills the list and
    // CanvasMetafile reads it.
    c.recording = std::make_shared<draw::DisplayList>();
    c.metafile = draw::CreateRecordingDC(c.recording, draw::DeviceKind::Metafile, &c.reference->Metrics());
    c.metafile->SetAttribDC(c.reference.get());
    c.pen = draw::CreatePen(draw::PS_SOLID, 1, 0);
    c.brush = draw::CreateSolidBrush(0);
    c.font.reset();
    c.metafile->SetBkMode(draw::TRANSPARENT);
    // Set last, so the exports refuse to draw until the objects they use exist.
    c.open = true;
    return true;
}

// Needs an open canvas, since it dereferences the reference device and the recording without a
// check.
std::string CanvasMetafile()
{
    Canvas& c = TheCanvas();
    draw::EmfInfo info;
    info.frame = c.frame;
    info.description = "DAZI";
    // The same metrics the recording context was created with, so the header and the recorded
    // coordinates refer to one device.
    info.reference = c.reference->Metrics();
    return draw::WriteEmf(*c.recording, info);
}

void CloseCanvas()
{
    Canvas& c = TheCanvas();
    // The test makes a second call harmless, and the device is released while the window and
    // pointer are still known.
    if (c.reference) draw::ReleaseDC(c.window, c.reference);
    c.reference.reset();
    c.metafile.reset();
    c.recording.reset();
    c.pen.reset();
    c.brush.reset();
    c.font.reset();
    c.printer.reset();
    c.open = false;
}

}  // namespace shellkit

using namespace shellkit;

extern "C" {

// A null fileName selects the clipboard as the destination.
int DrawInitialize(KvxWindow window, KvxRect rect, const char* fileName)
{
    return GuardedExport(0, [&]() -> int {
        return OpenCanvas(window, ToRect(rect), fileName) ? 1 : 0;
    });
}

int DrawLine(KvxPoint from, KvxPoint to)
{
    return GuardedExport(0, [&]() -> int {
        Canvas& c = TheCanvas();
        if (!c.open) return 0;
        Selection selection(c, Use::Outline);
        c.metafile->MoveTo(from.x, from.y);
        c.metafile->LineTo(to.x, to.y);
        return 1;
    });
}

// Outlines stay open, while the two filling variants close the shape, as an area needs a border
// all round.
int DrawPolyline(const KvxPoint* points, int count) { return Points(points, count, Use::Outline, false); }
int FillPolyline(const KvxPoint* points, int count) { return Points(points, count, Use::Fill, true); }
int DrawAndFillPolyline(const KvxPoint* points, int count) { return Points(points, count, Use::Both, true); }
int DrawRectangle(KvxRect rect) { return Shape(rect, Use::Outline, false); }
int FillRectangle(KvxRect rect) { return Shape(rect, Use::Fill, false); }
int DrawAndFillRectangle(KvxRect rect) { return Shape(rect, Use::Both, false); }
int DrawEllipse(KvxRect rect) { return Shape(rect, Use::Outline, true); }
int FillEllipse(KvxRect rect) { return Shape(rect, Use::Fill, true); }
int DrawAndFillEllipse(KvxRect rect) { return Shape(rect, Use::Both, true); }

int DrawTextString(KvxRect rect, const char* text)
{
    return GuardedExport(0, [&]() -> int {
        Canvas& c = TheCanvas();
        if (!c.open) return 0;
        // No text counts as success with nothing drawn, unlike a closed canvas.
        if (!text) return 1;
        Selection selection(c, Use::Outline);
        draw::DeviceContext& dc = *c.metafile;
        // Null stands for two cases, no font set and nothing to restore, and the context then
        // keeps the font it has.
        draw::HGDIOBJ oldFont = c.font ? dc.SelectObject(c.font) : nullptr;
        // Text takes the colour given to SetDrawColor, the same one the pen uses.
        dc.SetTextColor(SharedDrawSettings().currentColour);
        dc.SetBkMode(draw::TRANSPARENT);
        // Top alignment makes y the upper edge of a line, which the stepping below relies on.
        const unsigned oldAlign = dc.SetTextAlign(draw::TA_LEFT | draw::TA_TOP);
        // Lines from the top left of the rectangle, without clipping or prefix
        // processing (the bottom flag counts only for single lines).
        const std::string all = AnsiToUtf8(text);
        // Measured once on a capital and a letter with a descender, so the lines are evenly spaced
        // whatever they contain.
        const int lineHeight = dc.GetTextExtent("Ag").cy;
        int y = rect.top;
        std::size_t start = 0;
        // The bound is inclusive so that the piece after a final newline is visited too; empty
        // text passes once and draws nothing.
        while (start <= all.size()) {
            std::size_t end = all.find('\n', start);
            if (end == std::string::npos) end = all.size();
            std::string line = all.substr(start, end - start);
            // Windows line ends leave a carriage return before the newline, which would otherwise
            // be drawn.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) dc.TextOut(rect.left, y, line);
            // Empty lines advance as well: "a\n\nb" puts b two line heights below a.
            y += lineHeight;
            start = end + 1;
        }
        dc.SetTextAlign(oldAlign);
        if (oldFont) dc.SelectObject(oldFont);
        return 1;
    });
}

int SetDrawColor(std::uint32_t colour)
{
    return GuardedExport(0, [&]() -> int {
        // Only the low 24 bits, the three colour components, are kept.
        SharedDrawSettings().currentColour = colour & 0xFFFFFFu;
        TheCanvas().pen = KeptPen();
        return 1;
    });
}

int SetWidth(int width)
{
    return GuardedExport(0, [&]() -> int {
        // Negative widths become 0 before they reach the shared settings and the pen.
        SharedDrawSettings().penWidth = width < 0 ? 0 : width;
        TheCanvas().pen = KeptPen();
        return 1;
    });
}

int SetStyle(int style)
{
    return GuardedExport(0, [&]() -> int {
        SharedDrawSettings().penStyle = style;
        TheCanvas().pen = KeptPen();
        return 1;
    });
}

int SetFillColor(std::uint32_t colour)
{
    return GuardedExport(0, [&]() -> int {
        SharedDrawSettings().fillColour = colour & 0xFFFFFFu;
        // Only the canvas's brush is exchanged; the next filled shape picks it up through
        // Selection.
        TheCanvas().brush = draw::CreateSolidBrush(colour);
        return 1;
    });
}

int SetFont(const char* face, int height, int bold, int underline, int italic, const char* charsetName)
{
    return GuardedExport(0, [&]() -> int {
        draw::LOGFONT& font = SharedFontDescription();
        // Starts from an empty description, so nothing of the previous font carries over.
        font = draw::LOGFONT{};
        draw::SetFaceName(font, face ? face : "");
        font.lfPitchAndFamily = 2;  // variable pitch
        font.lfHeight = height;
        font.lfWeight = bold > 0 ? draw::FW_BOLD : draw::FW_NORMAL;
        font.lfItalic = italic > 0;
        font.lfUnderline = underline > 0;
        font.lfCharSet = draw::ANSI_CHARSET;
        if (charsetName && std::strcmp(charsetName, "oem") == 0) font.lfCharSet = draw::OEM_CHARSET;
        if (charsetName && std::strcmp(charsetName, "symbol") == 0) font.lfCharSet = draw::SYMBOL_CHARSET;
        // Comes last and so overrides the charset name: the face "Symbol" with "oem" ends as the
        // symbol charset. Only six letters are compared, in either case, so longer names beginning
        // with them match too.
        if (face && strncasecmp(face, "symbol", 6) == 0) font.lfCharSet = draw::SYMBOL_CHARSET;
        TheCanvas().font = draw::CreateFontIndirect(font);
        return TheCanvas().font ? 1 : 0;
    });
}

int DrawTerminate()
{
    return GuardedExport(0, [&]() -> int {
        Canvas& c = TheCanvas();
        if (!c.open) return 0;
        // Declared ahead of the output steps, so the canvas closes after them on each way out,
        // including a failed write or an exception.
        const CanvasClosing closing;
        const std::string emf = CanvasMetafile();
        int result = emf.empty() ? 0 : 1;
        if (c.fileName) {
            // A failed write turns the result to 0, and the picture is then lost because the
            // canvas closes all the same.
            if (result) result = draw::WriteFileBytes(*c.fileName, emf) ? 1 : 0;
        } else if (result && platform::OpenClipboard(&c)) {
            const OpenedClipboard clipboard;
            if (platform::EmptyClipboard()) {
                const unsigned format = platform::RegisterClipboardFormat("Korvex model");
                // The model text goes beside the picture under its own format, so a program that
                // knows the format can take the model and others the metafile.
                if (!PendingModelText().empty()) platform::SetClipboardData(format, PendingModelText());
                platform::SetClipboardData(platform::CF_ENHMETAFILE, emf);
            }
        }
        return result;
    });
}

}  // extern "C"

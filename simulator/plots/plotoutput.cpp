// Printing, metafiles and the clipboard for 2-D plots.
#include "simulator/plots/plotoutput.h"

#include <memory>

#include "korvex/version.h"
#include "platform/clipboard.h"
#include "platform/draw/displaylist.h"
#include "platform/draw/metafilewriter.h"
#include "platform/draw/printer.h"
#include "platform/draw/rasterimage.h"
#include "platform/draw/screen.h"
#include "platform/draw/windowsurface.h"
#include "platform/messagebox.h"
#include "platform/ui/commondialogs.h"
#include "simulator/model/guardedexport.h"
#include "simulator/plots/plot.h"
#include "simulator/plots/plottables.h"

namespace {

// Serves twice: as the description stored in enhanced metafiles and as the document name given to
// the printer. The two parts join at compile time, so KORVEX_VERSION has to be a string literal.
const char* const kDescription = "Korvex " KORVEX_VERSION;

draw::Rect Grown(const draw::Rect& r, int by) { return {r.left - by, r.top - by, r.right + by, r.bottom + by}; }

// The plot drawn into a recording at the client size, its own rectangle
// restored afterwards.
std::shared_ptr<draw::DisplayList> RecordAtClientSize(Plot& plot, const draw::Rect& client,
                                                      const draw::DeviceContext& reference, bool printing)
{
    // Shared between the recording device and the caller: the device is gone when this function
    // returns, while the recorded list lives on in the result.
    auto list = std::make_shared<draw::DisplayList>();
    auto dc = draw::CreateRecordingDC(list, draw::DeviceKind::Metafile, &reference.Metrics());
    dc->SetPrinting(printing);
    // Kept as a copy, not a reference, because SetRect changes the plot's own rectangle before the
    // old one is put back.
    const draw::Rect saved = plot.GetRect();
    plot.SetRect(client);
    plot.Draw(*dc, &reference, 1);
    plot.SetRect(saved);
    return list;
}

// The client rectangle in hundredths of a millimetre, as large as it appears on the reference
// device. Both the enhanced metafile and the print size start from it.
draw::Rect FrameOn(const draw::Rect& client, const draw::DeviceContext& reference)
{
    return MetafileFrame(client, reference.GetDeviceCaps(draw::HORZSIZE), reference.GetDeviceCaps(draw::VERTSIZE),
                         reference.GetDeviceCaps(draw::HORZRES), reference.GetDeviceCaps(draw::VERTRES));
}

// The reference must be the device the list was recorded against, since the frame and the stored
// metrics are both read from it.
std::string EnhancedFromRecording(const draw::DisplayList& list, const draw::Rect& client,
                                  const draw::DeviceContext& reference)
{
    draw::EmfInfo info;
    info.frame = FrameOn(client, reference);
    info.description = kDescription;
    info.reference = reference.Metrics();
    return draw::WriteEmf(list, info);
}

// The file name given, or one chosen in the save dialog (empty: cancelled).
// Enhanced metafiles are offered as .emf, old-style ones as .wmf.
std::string ChooseFileName(const char* given, bool enhanced)
{
    // A null or empty name leads to the dialog. A given name is used as it stands, so the dialog's
    // overwrite prompt doesn't appear for it.
    if (given && *given) return given;
    ui::CFileDialog dialog(false, enhanced ? "emf" : "wmf", {}, ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT,
                           enhanced ? "Enhanced MetaFiles (*.emf)|*.emf|All Files (*.*)|*.*||"
                                    : "Windows MetaFiles (*.wmf)|*.wmf|All Files (*.*)|*.*||");
    if (dialog.DoModal() != ui::IDOK) return {};
    return dialog.GetPathName();
}

void Report(const char* text) { platform::MessageBox(text, "", platform::MB_OK); }

// A window's device and client rectangle, released on every path.
struct WindowDevice {
    // The device may come back null, so callers test dc before using it. The unique_ptr member
    // also rules out copies, which keeps the release to one per device.
    explicit WindowDevice(platform::HWND w) : window(w), dc(draw::GetDC(w)) { draw::GetClientRect(w, client); }
    ~WindowDevice()
    {
        if (dc) draw::ReleaseDC(window, dc);
    }
    platform::HWND window;
    std::unique_ptr<draw::DeviceContext> dc;
    draw::Rect client;
};

// The client rectangle of the window behind a device, else the device's
// own picture size.
draw::Rect ClientOf(const draw::DeviceContext& dc)
{
    draw::Rect client;
    // Tried in order: the window's client area, the raster picture, then the full device
    // resolution. A window whose rectangle can't be read falls through to the next choice too.
    if (dc.WindowFromDC() && draw::GetClientRect(dc.WindowFromDC(), client)) return client;
    if (draw::RasterImage* image = dc.Raster()) return draw::Rect{0, 0, image->Width(), image->Height()};
    return draw::Rect{0, 0, dc.GetDeviceCaps(draw::HORZRES), dc.GetDeviceCaps(draw::VERTRES)};
}

void SaveMetafile(int index, const draw::DeviceContext& reference, const draw::Rect& client, const char* fileName,
                  bool enhanced)
{
    Plot* plot = GraphPlotTable.Get(index);
    // An unknown index ends here, before a dialog can ask for a name that would have no use.
    if (!plot) return;
    const std::string path = ChooseFileName(fileName, enhanced);
    if (path.empty()) return;
    const std::string bytes = enhanced ? PlotEnhancedMetafile(*plot, client, reference)
                                       : PlotOldStyleMetafile(*plot, client, reference);
    // This first text is what gets reported when there are no bytes: the || below then skips
    // WriteFileBytes, so the file isn't touched.
    std::string why = "nothing to draw";
    if (bytes.empty() || !draw::WriteFileBytes(path, bytes, why)) Report(("Cannot write the metafile: " + why).c_str());
}

// Opens and empties the clipboard, stores one format and closes it again
// on every path, so no other program finds it locked.
void PutOnClipboard(platform::HWND window, unsigned format, const std::string& bytes)
{
    // Returns without CloseClipboard, because nothing was opened.
    if (!platform::OpenClipboard(reinterpret_cast<const void*>(window))) {
        Report("Cannot open the Clipboard");
        return;
    }
    // Emptying comes before storing, so the old contents are already gone if the second step
    // fails. The else-if chain shows at most one message, and each branch goes on to the close
    // below.
    if (!platform::EmptyClipboard())
        Report("Cannot empty the Clipboard");
    else if (bytes.empty() || !platform::SetClipboardData(format, bytes))
        Report("Unable to set Clipboard data");
    platform::CloseClipboard();
}

void CopyPlot(int index, const draw::DeviceContext& reference, const draw::Rect& client, platform::HWND window)
{
    Plot* plot = GraphPlotTable.Get(index);
    if (!plot) return;
    // The metafile is built as an argument, so the drawing is finished before PutOnClipboard opens
    // the clipboard.
    PutOnClipboard(window, platform::CF_ENHMETAFILE, PlotEnhancedMetafile(*plot, client, reference));
}

}  // namespace

draw::Rect MetafileFrame(const draw::Rect& client, int horzSizeMm, int vertSizeMm, int horzRes, int vertRes)
{
    // Avoids dividing by zero below; the result is an empty rectangle grown by the usual margin of
    // 10.
    if (horzRes <= 0 || vertRes <= 0) return draw::Rect{-10, -10, 10, 10};
    // Pixels to hundredths of a millimetre, in long long so that the product doesn't overflow an
    // int. For 800 pixels on a device 508 mm and 1920 pixels wide: 508 * 800 * 100 / 1920 = 21166,
    // cut off rather than rounded. The margin then makes it 21176.
    auto scale = [](long long v, long long size, long long res) { return static_cast<int>(size * v * 100 / res); };
    return Grown(draw::Rect{scale(client.left, horzSizeMm, horzRes), scale(client.top, vertSizeMm, vertRes),
                            scale(client.right, horzSizeMm, horzRes), scale(client.bottom, vertSizeMm, vertRes)},
                 10);
}

draw::Rect PrintTargetRect(long long w, long long h, int horzSizeMm, int vertSizeMm, int horzRes, int vertRes)
{
    // w and h are in hundredths of a millimetre, the result in printer pixels. Any size that isn't
    // positive gives an empty rectangle.
    if (horzSizeMm <= 0 || vertSizeMm <= 0 || horzRes <= 0 || vertRes <= 0 || w <= 0 || h <= 0) return {};
    // Fits the page, so it keeps its physical size. On a page of 200 by 280 mm with 4800 by 6720
    // pixels, 10000 by 5000 becomes 2400 by 1200.
    if (w <= horzSizeMm * 100LL && h <= vertSizeMm * 100LL)
        return {0, 0, static_cast<int>(w * horzRes / (horzSizeMm * 100.0)),
                static_cast<int>(h * vertRes / (vertSizeMm * 100.0))};
    // Too large in at least one direction, so it is scaled to the page by its ratio. On that same
    // page (ratio 0.71), 40000 by 20000 has q = 2 and fills the width: 4800 by 2400. 20000 by
    // 40000 has q = 0.5 and fills the height: 3360 by 6720.
    const double q = static_cast<double>(w) / static_cast<double>(h);
    if (q > static_cast<double>(horzRes) / vertRes) return {0, 0, horzRes, static_cast<int>(horzRes / q)};
    return {0, 0, static_cast<int>(q * vertRes), vertRes};
}

std::string PlotEnhancedMetafile(Plot& plot, const draw::Rect& client, const draw::DeviceContext& reference)
{
    // The temporary list lives until the whole expression ends, so dereferencing it here is valid.
    return EnhancedFromRecording(*RecordAtClientSize(plot, client, reference, false), client, reference);
}

std::string PlotOldStyleMetafile(Plot& plot, const draw::Rect& client, const draw::DeviceContext& reference)
{
    // Unlike the enhanced form, the plot keeps its current rectangle; the client rectangle only
    // sets the mapping. A client of 0, 0, 800, 600 gives the origin -10, -10 and the extent 820 by
    // 620.
    const draw::Rect grown = Grown(client, 10);
    auto list = std::make_shared<draw::DisplayList>();
    auto dc = draw::CreateRecordingDC(list, draw::DeviceKind::Metafile, &reference.Metrics());
    // Set before the extent, since GDI ignores window extents in the fixed map modes.
    dc->SetMapMode(draw::MM_ANISOTROPIC);
    dc->SetWindowExt(grown.right - grown.left, grown.bottom - grown.top);
    dc->SetWindowOrg(grown.left, grown.top);
    plot.Draw(*dc, &reference, 1);
    return draw::WriteWmf(*list);
}

KVX_SIMULATOR_API void PlotPrintFromWindowHandle(int index, platform::HWND window)
{
    GuardedExport([&] {
        Plot* plot = GraphPlotTable.Get(index);
        if (!plot) return;
        draw::PrintDialogRequest request;
        draw::PrintDialogAnswer answer;
        // A cancelled dialog returns before a window device is taken or the plot is drawn.
        if (!draw::CurrentPrintDialogHost().ShowPrintDialog(request, answer)) return;
        WindowDevice screen(window);
        // Owns the substitute device; declared out here because reference points to it until the
        // lambda ends.
        std::unique_ptr<draw::DeviceContext> fallback;
        const draw::DeviceContext* reference = screen.dc.get();
        draw::Rect client = screen.client;
        if (!reference) {
            // No window: the plot at its own size on a screen-like device.
            const draw::DeviceMetrics screen = draw::ScreenMetrics();
            fallback = draw::CreateRecordingDC(std::make_shared<draw::DisplayList>(), draw::DeviceKind::Screen, &screen);
            reference = fallback.get();
            const draw::Rect& r = plot->GetRect();
            // Moved to the origin with its size kept: a plot at 30, 40, 430, 340 gives 0, 0, 400,
            // 300.
            client = draw::Rect{0, 0, r.right - r.left, r.bottom - r.top};
        }
        const auto list = RecordAtClientSize(*plot, client, *reference, true);
        // Measured on the screen device, not the printer, so a plot that fits the page prints at
        // about its screen size.
        const draw::Rect frame = FrameOn(client, *reference);
        draw::PrinterDC printer(answer.printer);
        const draw::Rect target =
            PrintTargetRect(frame.right - frame.left, frame.bottom - frame.top, printer.GetDeviceCaps(draw::HORZSIZE),
                            printer.GetDeviceCaps(draw::VERTSIZE), printer.GetDeviceCaps(draw::HORZRES),
                            printer.GetDeviceCaps(draw::VERTRES));
        // StartPage runs only once StartDoc has succeeded; a failure of either one cancels the
        // job.
        if (printer.StartDoc(kDescription) <= 0 || printer.StartPage() <= 0) {
            printer.AbortDoc();
            const std::string why = printer.Error().empty() ? std::string() : ": " + printer.Error();
            Report(("Cannot start printing" + why).c_str());
            return;
        }
        // Scales the recording from client pixels to printer pixels, so the plot isn't drawn a
        // second time for the printer.
        draw::Replay(*list, printer.GetSurface(), client, target);
        printer.EndPage();
        if (printer.EndDoc() <= 0) Report(("Cannot finish printing: " + printer.Error()).c_str());
    });
}

KVX_SIMULATOR_API void PlotDrawMetaFileWithName(int plot, draw::DeviceContext* dc, const char* fileName)
{
    GuardedExport([&] {
        // The device stays the caller's: it is used here but not released.
        if (dc) SaveMetafile(plot, *dc, ClientOf(*dc), fileName, true);
    });
}

KVX_SIMULATOR_API void PlotDrawMetaFileWithNameFromWindowHandle(int plot, platform::HWND window, const char* fileName)
{
    GuardedExport([&] {
        // Lives inside the lambda, so the device is released before GuardedExport returns.
        WindowDevice w(window);
        if (w.dc) SaveMetafile(plot, *w.dc, w.client, fileName, true);
    });
}

KVX_SIMULATOR_API void PlotDrawOldStyleMetaFileWithName(int plot, draw::DeviceContext* dc, const char* fileName)
{
    GuardedExport([&] {
        if (dc) SaveMetafile(plot, *dc, ClientOf(*dc), fileName, false);
    });
}

KVX_SIMULATOR_API void PlotDrawOldStyleMetaFileWithNameFromWindowHandle(int plot, platform::HWND window,
                                                                        const char* fileName)
{
    GuardedExport([&] {
        WindowDevice w(window);
        if (w.dc) SaveMetafile(plot, *w.dc, w.client, fileName, false);
    });
}

KVX_SIMULATOR_API void PlotCopyToClipboard(int plot, draw::DeviceContext* dc)
{
    GuardedExport([&] {
        // A device without a window passes a null handle on as the clipboard's owner.
        if (dc) CopyPlot(plot, *dc, ClientOf(*dc), dc->WindowFromDC());
    });
}

KVX_SIMULATOR_API void PlotCopyToClipboardFromWindowHandle(int plot, platform::HWND window)
{
    GuardedExport([&] {
        WindowDevice w(window);
        if (w.dc) CopyPlot(plot, *w.dc, w.client, window);
    });
}

KVX_SIMULATOR_API void CopyContentsOfWindowToClipBoard(platform::HWND window)
{
    GuardedExport([&] {
        WindowDevice w(window);
        // The device serves only as a check here; the picture comes from the window's surface.
        if (!w.dc) return;
        std::shared_ptr<draw::RasterImage> surface = draw::GetWindowSurface(window);
        // Without a surface the empty string makes PutOnClipboard report the failure, after it has
        // emptied the clipboard.
        PutOnClipboard(window, platform::CF_BITMAP, surface ? draw::ImageToDib(*surface) : std::string());
    });
}

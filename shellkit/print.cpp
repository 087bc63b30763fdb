// Printing: a canvas played onto a printer page, and plain texts.

#include <algorithm>
#include <cmath>

#include "korvex/version.h"
#include "platform/draw/printer.h"
#include "shellkit/canvas.h"
#include "shellkit/canvasstate.h"
#include "shellkit/printfit.h"
#include "shellkit/guardedexport.h"
#include "shellkit/shellkit.h"

namespace shellkit {

namespace {

const char* const kDocumentName = "Korvex " KORVEX_VERSION " model";

// Shows the print dialog first and opens the canvas only after a yes, so a cancelled dialog leaves
// nothing to undo. Gives 0 on cancel or failure, 1 for the whole picture and 2 for the selection;
// on success the document and its page stay open until PrintTerminate.
int StartPrintCanvas(KvxWindow window, const KvxRect& all, const KvxRect* selection, bool offerSelection,
                     bool preselect)
{
    draw::PrintDialogRequest request;
    request.selectionEnabled = offerSelection;
    request.selectionPreselected = preselect;
    draw::PrintDialogAnswer answer;
    if (!draw::CurrentPrintDialogHost().ShowPrintDialog(request, answer)) return 0;
    // A host may answer with the selection even when none was offered; that answer is ignored.
    const bool printSelection = offerSelection && answer.selection;
    // PrintInitialize passes no selection rectangle, so a chosen selection then records over all,
    // and the result 2 is what tells the caller.
    const KvxRect& r = (printSelection && selection) ? *selection : all;
    if (!OpenCanvas(window, draw::Rect{r.left, r.top, r.right, r.bottom}, nullptr)) return 0;
    Canvas& c = TheCanvas();
    c.printer = std::make_unique<draw::PrinterDC>(answer.printer);
    draw::PrinterDC& p = *c.printer;
    c.target = FitOnPage(c.frame.Width(), c.frame.Height(), p.GetDeviceCaps(draw::HORZSIZE),
                         p.GetDeviceCaps(draw::VERTSIZE), p.GetDeviceCaps(draw::HORZRES),
                         p.GetDeviceCaps(draw::VERTRES));
    if (p.StartDoc(kDocumentName) <= 0 || p.StartPage() <= 0) {
        CloseCanvas();
        return 0;
    }
    return printSelection ? 2 : 1;
}

}  // namespace

draw::Rect FitOnPage(long long w, long long h, long long pageWidthMm, long long pageHeightMm, long long pageX,
                     long long pageY)
{
    if (w <= pageWidthMm * 100 && h <= pageHeightMm * 100) {
        // A picture of no size passes the test above even on a page of no size, where the
        // divisions below would be by zero.
        if (pageWidthMm <= 0 || pageHeightMm <= 0) return draw::Rect{};
        // 100 x 50 mm on a page of 210 x 297 mm and 2480 x 3507 pixels: 10000 x 2480 / 21000 =
        // 1180 wide, 5000 x 3507 / 29700 = 590 high.
        return draw::Rect{0, 0, static_cast<int>(w * pageX / (pageWidthMm * 100)),
                          static_cast<int>(h * pageY / (pageHeightMm * 100))};
    }
    if (h <= 0 || pageY <= 0) return draw::Rect{0, 0, static_cast<int>(pageX), 0};
    const double r = static_cast<double>(w) / static_cast<double>(h);
    if (r > static_cast<double>(pageX) / static_cast<double>(pageY))
        return draw::Rect{0, 0, static_cast<int>(pageX), static_cast<int>(pageX / r)};
    return draw::Rect{0, 0, static_cast<int>(r * pageY), static_cast<int>(pageY)};
}

}  // namespace shellkit

using namespace shellkit;

extern "C" {

int PrintInitialize(KvxWindow window, KvxRect rect)
{
    return GuardedExport(0, [&]() -> int {
        return StartPrintCanvas(window, rect, nullptr, true, false);
    });
}

// preselect governs both the offer and the initial choice; with 0 no selection is offered and the
// result cannot be 2.
int PrintInitializeWithSelection(KvxWindow window, KvxRect all, KvxRect selection, int preselect)
{
    return GuardedExport(0, [&]() -> int {
        return StartPrintCanvas(window, all, &selection, preselect != 0, preselect != 0);
    });
}

int PrintTerminate()
{
    return GuardedExport(0, [&]() -> int {
        Canvas& c = TheCanvas();
        if (!c.open) return 0;
        const CanvasClosing closing;
        if (!c.printer) return 0;
        // The recorded drawing is scaled from the canvas rectangle into the place FitOnPage chose,
        // before the page is ended.
        draw::Replay(*c.recording, c.printer->GetSurface(), c.rect, c.target);
        c.printer->EndPage();
        return c.printer->EndDoc() > 0 ? 1 : 0;
    });
}

int PrintText(int, const char* text)
{
    return GuardedExport(0, [&]() -> int {
        draw::PrintDialogRequest request;
        draw::PrintDialogAnswer answer;
        if (!draw::CurrentPrintDialogHost().ShowPrintDialog(request, answer)) return 0;
        draw::PrinterDC printer(answer.printer);
        if (printer.StartDoc(kDocumentName) <= 0) return 0;
        printer.SetBkMode(draw::TRANSPARENT);
        // 12 points in pixels: 50 at 300 dpi, 12 at 72. The lower bound of 1 keeps linesPerPage
        // from dividing by zero.
        const int lineHeight = std::max(printer.GetDeviceCaps(draw::LOGPIXELSY) * 12 / 72, 1);
        SetFont("Arial", lineHeight, 0, 0, 0, "ansi");
        // The font just set is taken from the shared canvas, which gives it up again at the end.
        printer.SelectObject(TheCanvas().font);
        // At least one line per page, so a page shorter than a line still
        // makes progress.
        const int linesPerPage = std::max(printer.GetDeviceCaps(draw::VERTRES) / lineHeight, 1);
        const std::string all = text ? text : "";
        std::size_t at = 0;
        while (at < all.size()) {
            printer.StartPage();
            for (int i = 0; i < linesPerPage && at < all.size(); ++i) {
                // Only a carriage return ends a line; a lone line feed stays in it.
                std::size_t end = all.find('\r', at);
                if (end == std::string::npos) end = all.size();
                const std::string line = all.substr(at, end - at);
                // Without a carriage return this lands one past the end, which the loop conditions
                // treat as finished.
                at = end + 1;
                // The line feed of a CR LF pair is not printed.
                if (at < all.size() && all[at] == '\n') ++at;
                // An empty line still uses up its row.
                if (!line.empty()) printer.TextOut(1, i * lineHeight, AnsiToUtf8(line));
            }
            printer.EndPage();
        }
        TheCanvas().font.reset();
        return printer.EndDoc() > 0 ? 1 : 0;
    });
}

}  // extern "C"

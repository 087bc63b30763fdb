/*
 * Prints by drawing into a PDF. StartDoc reserves a file name and opens a cairo stream that writes
 * through an AtomicFile, StartPage and EndPage bracket the pages, and EndDoc finishes the PDF
 * before committing the file. A document is open exactly while the page surface holds a PDF, and
 * the document and page methods test that to refuse calls out of order. The default printer is
 * shared under a mutex and the dialog host through an atomic pointer.
 */
#include "platform/draw/printer.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/atomicfile.h"
#include "platform/draw/cairosurface.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace draw {

namespace {

std::mutex g_printerMutex;
PrinterInfo g_printer;
std::atomic<PrintDialogHost*> g_host{nullptr};

DeviceMetrics PaperMetrics(const PrinterInfo& p)
{
    DeviceMetrics m;
    m.widthMm = p.paperWidthMm;
    m.heightMm = p.paperHeightMm;
    m.dpiX = m.dpiY = p.dpi;
    // Millimetres times dpi over 25.4, in whole numbers and cut down: 210 mm at 300 dpi is 630000
    // / 254 = 2480 pixels.
    m.widthPixels = static_cast<int>(static_cast<long long>(p.paperWidthMm) * p.dpi * 10 / 254);
    m.heightPixels = static_cast<int>(static_cast<long long>(p.paperHeightMm) * p.dpi * 10 / 254);
    return m;
}

// The bounds keep every size positive and the pixel counts well inside an int: 5000 mm at 2400 dpi
// is 472440. SetDefaultPrinter ignores a printer that fails this, and PrinterDC uses the default
// PrinterInfo instead.
bool Sane(const PrinterInfo& p)
{
    return p.paperWidthMm >= 10 && p.paperHeightMm >= 10 && p.paperWidthMm <= 5000 && p.paperHeightMm <= 5000 &&
           p.dpi >= 36 && p.dpi <= 2400;
}

// A file name from a document name: no separators or control characters.
std::string FileStem(const std::string& name)
{
    std::string stem;
    for (char c : name) {
        // Where char is signed, the bytes of non-ASCII UTF-8 are negative and would pass for
        // control characters without this cast.
        const auto u = static_cast<unsigned char>(c);
        stem += (u < 32 || c == '/' || c == '\\' || c == ':') ? '_' : c;
    }
    if (stem.empty() || stem == "." || stem == "..") stem = "document";
    return stem;
}

// Takes a name no other file has by creating it empty, so that two prints
// at once never take the same one: "<base>.pdf", "<base> (2).pdf", ...;
// empty with the reason in `error` when none can be made.
std::string ReserveName(const std::string& base, std::string& error)
{
    for (int n = 1; n < 10000; ++n) {
        const std::string path = n == 1 ? base + ".pdf" : base + " (" + std::to_string(n) + ").pdf";
        // O_EXCL makes the test and the creation one step; checking first and creating later would
        // let two prints pick the same name.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // Only a taken name is worth another number. Other errors, such as a missing folder, would
        // come back for each one.
        if (errno != EEXIST) {
            error = "cannot write \"" + path + "\": " + std::strerror(errno);
            return {};
        }
    }
    error = "cannot write \"" + base + ".pdf\": every numbered name is taken";
    return {};
}

}  // namespace

PrinterInfo DefaultPrinter()
{
    std::lock_guard lock(g_printerMutex);
    return g_printer;
}

void SetDefaultPrinter(const PrinterInfo& printer)
{
    if (!Sane(printer)) return;
    std::lock_guard lock(g_printerMutex);
    g_printer = printer;
}

std::string PrintFolder()
{
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("KORVEX_PRINT_DIR"); env && *env) return env;
    std::string folder = platform::GetProfileString("Printing", "Folder", "");
    if (!folder.empty()) return folder;
    return platform::TemporaryFolder();
}

PrintDialogHost::~PrintDialogHost() = default;

bool PrintDialogHost::ShowPrintDialog(const PrintDialogRequest& request, PrintDialogAnswer& answer)
{
    // A preselection counts only when the choice is offered at all.
    answer.selection = request.selectionEnabled && request.selectionPreselected;
    answer.printer = DefaultPrinter();
    return true;
}

// The host is not owned here: it must stay alive while installed. The returned pointer lets the
// caller put the former one back.
PrintDialogHost* SetPrintDialogHost(PrintDialogHost* host) { return g_host.exchange(host); }

PrintDialogHost& CurrentPrintDialogHost()
{
    static PrintDialogHost fallback;
    PrintDialogHost* host = g_host.load();
    return host ? *host : fallback;
}

// Forwards to the PDF once a document is open; drawing outside a document
// goes nowhere, as on a printer.
class PrinterDC::PageSurface : public Surface {
public:
    // Null between documents; this is the mark of an open document.
    std::shared_ptr<CairoSurface> pdf;

    void Polyline(const DcState& s, const std::vector<Point>& p) override { if (pdf) pdf->Polyline(s, p); }
    void Polygon(const DcState& s, const std::vector<Point>& p) override { if (pdf) pdf->Polygon(s, p); }
    void Rectangle(const DcState& s, const Rect& r) override { if (pdf) pdf->Rectangle(s, r); }
    void Ellipse(const DcState& s, const Rect& r) override { if (pdf) pdf->Ellipse(s, r); }
    void Arc(const DcState& s, const Rect& r, Point a, Point b) override { if (pdf) pdf->Arc(s, r, a, b); }
    void FillRect(const DcState& s, const Rect& r, COLORREF c) override { if (pdf) pdf->FillRect(s, r, c); }
    void SetPixel(const DcState& s, Point p, COLORREF c) override { if (pdf) pdf->SetPixel(s, p, c); }
    void TextOut(const DcState& s, Point p, const std::string& t) override { if (pdf) pdf->TextOut(s, p, t); }
    void BitBlt(const DcState& s, const Rect& r, const RasterImage& i, Point o, std::uint32_t rop) override
    {
        if (pdf) pdf->BitBlt(s, r, i, o, rop);
    }
    // Dropped even while a document is open.
    void DrawDragRect(const DcState&, const Rect&, int) override {}
};

// The base class is built before printer_, so the check is made once for each instead of reading
// the member too early.
PrinterDC::PrinterDC(const PrinterInfo& printer)
    : DeviceContext(std::make_shared<PageSurface>(), DeviceKind::Printer,
                    PaperMetrics(Sane(printer) ? printer : PrinterInfo{})),
      printer_(Sane(printer) ? printer : PrinterInfo{})
{
}

// A document still open is finished and kept, not dropped; call AbortDoc first to discard it.
PrinterDC::~PrinterDC() { EndDoc(); }

int PrinterDC::StartDoc(const std::string& documentName)
{
    // The constructor installed a PageSurface, so the static cast holds.
    auto* surface = static_cast<PageSurface*>(&GetSurface());
    if (surface->pdf) return -1;
    const std::string folder = PrintFolder();
    if (folder.empty()) return -1;
    const std::string base = folder + (folder.back() == '/' ? "" : "/") + FileStem(documentName);
    error_.clear();
    const std::string path = ReserveName(base, error_);
    if (path.empty()) return -1;
    // Set only once the name is reserved, because DropFile unlinks path_. A StartDoc that fails
    // earlier leaves the former path here.
    path_ = path;
    file_ = std::make_unique<platform::AtomicFile>();
    if (!file_->Open(path, error_)) {
        DropFile();
        return -1;
    }
    // The page has the paper's exact size; the device's pixels are whole.
    // The first failed write's reason is kept: cairo's own calls may
    // change errno before the document ends.
    writeErrno_ = 0;
    const auto put = [](void* closure, const unsigned char* data, unsigned int size) {
        auto* self = static_cast<PrinterDC*>(closure);
        // Cleared so that a leftover value is not taken for this write's reason; a short write
        // that sets nothing is recorded as EIO.
        errno = 0;
        if (std::fwrite(data, 1, size, self->file_->Stream()) == size) return CAIRO_STATUS_SUCCESS;
        if (!self->writeErrno_) self->writeErrno_ = errno ? errno : EIO;
        return CAIRO_STATUS_WRITE_ERROR;
    };
    // Cairo wants points, 72 to the inch: 210 mm is about 595.28. The stream keeps this object's
    // address, so file_ must stay open until the PDF is finished.
    cairo_surface_t* pdf = cairo_pdf_surface_create_for_stream(put, this, printer_.paperWidthMm * 72.0 / 25.4,
                                                               printer_.paperHeightMm * 72.0 / 25.4);
    if (cairo_surface_status(pdf) != CAIRO_STATUS_SUCCESS) {
        error_ = "cannot write \"" + path + "\": " + cairo_status_to_string(cairo_surface_status(pdf));
        cairo_surface_destroy(pdf);
        DropFile();
        return -1;
    }
    surface->pdf = std::make_shared<CairoSurface>(pdf, printer_.dpi);
    pages_ = 0;
    inPage_ = false;
    return 1;
}

int PrinterDC::StartPage()
{
    auto* surface = static_cast<PageSurface*>(&GetSurface());
    // Pages do not nest: a second StartPage before EndPage is refused.
    if (!surface->pdf || inPage_) return 0;
    inPage_ = true;
    return 1;
}

int PrinterDC::EndPage()
{
    auto* surface = static_cast<PageSurface*>(&GetSurface());
    if (!surface->pdf || !inPage_) return 0;
    surface->pdf->ShowPage();
    inPage_ = false;
    ++pages_;
    return 1;
}

int PrinterDC::EndDoc()
{
    auto* surface = static_cast<PageSurface*>(&GetSurface());
    if (!surface->pdf) return 0;
    // A page left open is shown and counted like the others.
    if (inPage_) EndPage();
    // (A failed write need not fail the surface's end.)
    bool ok = surface->pdf->Finish() && !writeErrno_;
    if (!ok) error_ = "cannot write \"" + path_ + "\": " + std::strerror(writeErrno_ ? writeErrno_ : EIO);
    surface->pdf.reset();
    // Commit comes after Finish, which may still write the end of the PDF through file_, and is
    // skipped once anything has failed.
    ok = ok && file_->Commit(error_);
    if (!ok) DropFile();
    file_.reset();
    return ok ? 1 : 0;
}

// The shared way out of a failed or aborted document: the temporary file is discarded first, then
// the reserved name is removed. Call it only after path_ has been set for this document.
void PrinterDC::DropFile()
{
    if (file_) file_->Discard();
    file_.reset();
    // The name was taken for this document: give it back.
    ::unlink(path_.c_str());
}

int PrinterDC::AbortDoc()
{
    auto* surface = static_cast<PageSurface*>(&GetSurface());
    if (!surface->pdf) return 0;
    // Finishing can still call the stream's write function, so it must come before DropFile
    // releases file_. The result does not matter here. OutputPath and PagesPrinted keep their
    // values after the abort.
    surface->pdf->Finish();
    surface->pdf.reset();
    inPage_ = false;
    DropFile();
    return 1;
}

}  // namespace draw

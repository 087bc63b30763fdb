#pragma once
// Printing: a printer is a PDF writer. A printer device reports the paper
// in millimetres and pixels at the printer's resolution; StartDoc opens
// "<document name>.pdf" in the print folder ($KORVEX_PRINT_DIR, else the
// profile's [Printing] Folder, else the temporary folder), each page
// becomes a PDF page, EndDoc closes the file. The name is taken at
// StartDoc (a name in use gets a number), the pages go to a temporary file
// beside it (platform/atomicfile.h) that takes the name only once the
// whole document is on disk: a print that fails or is aborted leaves no
// file.

#include <memory>
#include <string>

#include "platform/draw/dc.h"
#include "platform/draw/export.h"

namespace draw {

class CairoSurface;
}  // namespace draw

namespace platform {
class AtomicFile;
}  // namespace platform

namespace draw {

struct PrinterInfo {
    std::string name = "PDF";
    int paperWidthMm = 210;  // A4
    int paperHeightMm = 297;
    int dpi = 300;
};

KVX_DRAW_API PrinterInfo DefaultPrinter();
KVX_DRAW_API void SetDefaultPrinter(const PrinterInfo& printer);
KVX_DRAW_API std::string PrintFolder();

// What a print dialog asks and answers.
struct PrintDialogRequest {
    bool selectionEnabled = false;      // the "selection" choice is offered
    bool selectionPreselected = false;  // and chosen at first
};
struct PrintDialogAnswer {
    bool selection = false;  // the person chose to print the selection
    PrinterInfo printer;
};

// The print dialog. The default host answers as a person who presses
// "Print" at once (all pages, the default printer), since the printer only
// writes a file; tests install hosts that cancel or choose the selection.
class KVX_DRAW_API PrintDialogHost {
public:
    virtual ~PrintDialogHost();
    virtual bool ShowPrintDialog(const PrintDialogRequest& request, PrintDialogAnswer& answer);
};
// Installs a host (null: the default); returns the previous one or null.
KVX_DRAW_API PrintDialogHost* SetPrintDialogHost(PrintDialogHost* host);
KVX_DRAW_API PrintDialogHost& CurrentPrintDialogHost();

class KVX_DRAW_API PrinterDC : public DeviceContext {
public:
    explicit PrinterDC(const PrinterInfo& printer);
    ~PrinterDC() override;

    // 1 on success, <= 0 on failure (no folder, a document already open).
    int StartDoc(const std::string& documentName);
    int StartPage();
    int EndPage();
    // 1 once the document is in its file; 0 when it could not be written
    // (Error says why), and then no file is left.
    int EndDoc();
    // Ends the document and removes its file.
    int AbortDoc();
    // The PDF of the last document started (empty before).
    const std::string& OutputPath() const { return path_; }
    int PagesPrinted() const { return pages_; }
    // Why the last document could not be started or written.
    const std::string& Error() const { return error_; }

private:
    class PageSurface;
    void DropFile();
    PrinterInfo printer_;
    std::string path_;
    std::string error_;
    std::unique_ptr<platform::AtomicFile> file_;
    int writeErrno_ = 0;
    bool inPage_ = false;
    int pages_ = 0;
};

}  // namespace draw

#pragma once
// The one canvas the library keeps: a recording of the picture (written as
// an enhanced metafile when it closes), the window's device as reference,
// and for print canvases the printer and the target rectangle.

#include <memory>
#include <optional>
#include <string>

#include "platform/draw/dc.h"
#include "platform/draw/displaylist.h"
#include "platform/draw/printer.h"

namespace shellkit {

struct Canvas {
    bool open = false;
    platform::HWND window = 0;
    std::unique_ptr<draw::DeviceContext> reference;
    draw::Rect rect;   // the picture in window pixels
    draw::Rect frame;  // the same in 0.01 mm, widened by 10
    std::shared_ptr<draw::DisplayList> recording;
    std::unique_ptr<draw::DeviceContext> metafile;
    std::optional<std::string> fileName;  // none: clipboard mode
    draw::HGDIOBJ pen;
    draw::HGDIOBJ brush;
    draw::HGDIOBJ font;
    std::unique_ptr<draw::PrinterDC> printer;
    draw::Rect target;  // on the printer page
};

Canvas& TheCanvas();
// Opens the canvas; false when the window has no device or the metafile
// file cannot be created.
bool OpenCanvas(platform::HWND window, const draw::Rect& rect, const char* fileName);
// The metafile's bytes of the open canvas.
std::string CanvasMetafile();
// Releases the window's device and the drawing objects; the canvas is closed.
void CloseCanvas();

// Closes the canvas when it goes, however the closing export ends: an error
// thrown on the way must not leave the window's device held.
class CanvasClosing {
public:
    CanvasClosing() = default;
    ~CanvasClosing() { CloseCanvas(); }
    CanvasClosing(const CanvasClosing&) = delete;
    CanvasClosing& operator=(const CanvasClosing&) = delete;
};

}  // namespace shellkit

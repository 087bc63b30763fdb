#pragma once
// A device context: the selected objects, colours, modes, clipping and
// mapping of the classic drawing interface, drawing through a back end
// (display list, raster image, PDF or SVG surface).

#include <memory>
#include <string>
#include <vector>

#include "platform/draw/export.h"
#include "platform/draw/gdi.h"
#include "platform/draw/screen.h"
#include "platform/draw/surface.h"

namespace draw {

class CairoSurface;
class DisplayList;

enum class DeviceKind { Screen, Memory, Metafile, Printer };

class KVX_DRAW_API DeviceContext {
public:
    DeviceContext(std::shared_ptr<Surface> surface, DeviceKind kind, const DeviceMetrics& metrics);
    virtual ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    // Objects. SelectObject returns the object of that kind that was
    // selected before (null for a null object, or a bitmap on a device
    // that is not a memory device).
    HGDIOBJ SelectObject(const HGDIOBJ& object);
    HGDIOBJ SelectStockObject(int index) { return SelectObject(GetStockObject(index)); }
    HGDIOBJ GetCurrentObject(ObjectKind kind) const;

    COLORREF SetBkColor(COLORREF color);
    COLORREF GetBkColor() const { return state_.bkColor; }
    int SetBkMode(int mode);
    int GetBkMode() const { return state_.bkMode; }
    COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const { return state_.textColor; }
    unsigned SetTextAlign(unsigned align);
    unsigned GetTextAlign() const { return state_.textAlign; }

    // Clipping, in logical coordinates; the results are region kinds.
    int IntersectClipRect(int left, int top, int right, int bottom);
    // A rectangle in device coordinates, or null for no clipping.
    int SelectClipRgn(const Rect* deviceRect);
    int GetClipBox(Rect& logical) const;
    // Saves the whole state; RestoreDC takes a level or -1 for the last.
    int SaveDC();
    bool RestoreDC(int level);

    int SetMapMode(int mode);
    int GetMapMode() const { return state_.map.mode; }
    Size SetWindowExt(int cx, int cy);
    Point SetWindowOrg(int x, int y);
    Size SetViewportExt(int cx, int cy);
    Point SetViewportOrg(int x, int y);
    Point LPtoDP(Point p) const { return state_.map.ToDevice(p); }
    Point DPtoLP(Point p) const { return state_.map.ToLogical(p); }

    // Drawing.
    Point MoveTo(int x, int y);
    Point GetCurrentPosition() const { return position_; }
    bool LineTo(int x, int y);
    bool Polyline(const Point* points, int count);
    bool Polygon(const Point* points, int count);
    bool Rectangle(int left, int top, int right, int bottom);
    bool Ellipse(int left, int top, int right, int bottom);
    bool Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
    bool FillRect(const Rect& rect, const HGDIOBJ& brush);
    void FillSolidRect(const Rect& rect, COLORREF color);
    COLORREF SetPixel(int x, int y, COLORREF color);
    // CLR_INVALID outside the picture or on devices without pixels.
    COLORREF GetPixel(int x, int y) const;
    // Text in UTF-8.
    bool TextOut(int x, int y, const std::string& text);
    // The text's size in logical units, measured on the reference device
    // when one is set.
    Size GetTextExtent(const std::string& text) const;
    void SetAttribDC(const DeviceContext* reference) { reference_ = reference; }
    bool BitBlt(int x, int y, int width, int height, const DeviceContext& source, int xSource, int ySource,
                std::uint32_t rop);
    // The inverting halftone frame of a dragged rectangle; drawing the same
    // frame again restores the pixels. Only raster devices show it.
    void DrawDragRect(const Rect& rect, int thickness);

    int GetDeviceCaps(int index) const;
    bool IsPrinting() const { return printing_; }
    void SetPrinting(bool printing) { printing_ = printing; }
    DeviceKind Kind() const { return kind_; }
    const DeviceMetrics& Metrics() const { return metrics_; }
    platform::HWND WindowFromDC() const { return window_; }
    void SetWindow(platform::HWND window) { window_ = window; }

    Surface& GetSurface() const { return *surface_; }
    // The raster behind the device (window, memory bitmap), or null.
    RasterImage* Raster() const;
    const DcState& State() const { return state_; }

private:
    struct Saved {
        DcState state;
        HGDIOBJ pen, brush, font, bitmap;
        Point position;
    };
    void Apply(const HGDIOBJ& object);

    std::shared_ptr<Surface> surface_;
    DeviceKind kind_;
    DeviceMetrics metrics_;
    DcState state_;
    HGDIOBJ pen_, brush_, font_, bitmap_;
    Point position_;
    std::vector<Saved> saved_;
    const DeviceContext* reference_ = nullptr;
    bool printing_ = false;
    platform::HWND window_ = 0;
};

// A device that draws into an image of its own (antialiasing off).
KVX_DRAW_API std::unique_ptr<DeviceContext> CreateImageDC(int width, int height, COLORREF background = 0xFFFFFF);
// A memory device compatible with the reference (or the screen): it draws
// into the bitmap selected into it, 1 x 1 black until then.
KVX_DRAW_API std::unique_ptr<DeviceContext> CreateCompatibleDC(const DeviceContext* reference);
KVX_DRAW_API HGDIOBJ CreateCompatibleBitmap(const DeviceContext* reference, int width, int height);
// A device recording into a display list, with the screen's metrics unless
// others are given.
KVX_DRAW_API std::unique_ptr<DeviceContext> CreateRecordingDC(std::shared_ptr<DisplayList> list,
                                                              DeviceKind kind = DeviceKind::Metafile,
                                                              const DeviceMetrics* metrics = nullptr);
// A device on a PDF or SVG file of that size in pixels at dpi; null when the
// file cannot be created. The surface is finished when the device goes.
KVX_DRAW_API std::unique_ptr<DeviceContext> CreateVectorDC(std::shared_ptr<CairoSurface> surface,
                                                           const DeviceMetrics& metrics, DeviceKind kind);

}  // namespace draw

/*
 * Paints windows, single controls or a caller's own drawing into raster device contexts, and hands
 * the result out as a PNG file or as pixels. DeviceDrawContext carries the DrawContext calls over
 * to such a device context, so the painting code needs to know nothing about rasters. Failure
 * travels as a null device context, which the public functions turn into false or an empty
 * picture. Text measuring goes through the same adapter and font, on a 1 x 1 context kept for each
 * thread.
 */
#include "platform/ui/dialogimage.h"

#include <memory>

#include "platform/draw/dc.h"
#include "platform/draw/rasterimage.h"
#include "platform/ui/drawcontext.h"
#include "platform/ui/listpaint.h"
#include "platform/ui/palette.h"
#include "platform/ui/wnd.h"
#include "platform/windows.h"

namespace ui {

namespace {

// The layer's drawing calls on a device context of the drawing layer.
class DeviceDrawContext final : public DrawContext {
public:
    // Sets up what the drawing calls rely on: the dialog font, text that leaves its background
    // alone, and an empty brush so that Rectangle in FrameRect draws only the outline. The device
    // context is held by reference and must outlive this object.
    explicit DeviceDrawContext(draw::DeviceContext& dc) : dc_(dc)
    {
        const LOGFONT dialogFont = DefaultDialogFont();
        draw::LOGFONT font;
        font.lfHeight = dialogFont.lfHeight;
        font.lfWeight = dialogFont.lfWeight;
        draw::SetFaceName(font, dialogFont.FaceName());
        dc_.SelectObject(draw::CreateFontIndirect(font));
        dc_.SetBkMode(draw::TRANSPARENT);
        dc_.SelectStockObject(draw::NULL_BRUSH);
    }
    void FillRect(const Rect& r, COLORREF colour) override { dc_.FillSolidRect(r, colour); }
    void FrameRect(const Rect& r, COLORREF colour) override
    {
        dc_.SelectObject(draw::CreatePen(draw::PS_SOLID, 1, colour));
        dc_.Rectangle(r.left, r.top, r.right, r.bottom);
    }
    void Line(Point from, Point to, COLORREF colour) override
    {
        dc_.SelectObject(draw::CreatePen(draw::PS_SOLID, 1, colour));
        dc_.MoveTo(from.x, from.y);
        dc_.LineTo(to.x, to.y);
    }
    void TextOut(int x, int y, const std::string& text, COLORREF colour) override
    {
        dc_.SetTextColor(colour);
        dc_.TextOut(x, y, text);
    }
    int TextWidth(const std::string& text) override { return dc_.GetTextExtent(text).cx; }
    void PushClip(const Rect& r) override
    {
        // Saving first lets PopClip undo the narrowing. Clips nest, since a new one is intersected
        // with the one in force.
        dc_.SaveDC();
        dc_.IntersectClipRect(r.left, r.top, r.right, r.bottom);
    }
    // -1 goes back to the latest SaveDC, so the pen and text colour selected since then are undone
    // too.
    void PopClip() override { dc_.RestoreDC(-1); }
    draw::DeviceContext* Device() override { return &dc_; }

private:
    draw::DeviceContext& dc_;
};

// The window drawn into a raster device context; null without a sensible
// size.
std::unique_ptr<draw::DeviceContext> Paint(CWnd& window)
{
    const Rect r = window.GetWindowRect();
    if (r.Width() <= 0 || r.Height() <= 0 || r.Width() > 8192 || r.Height() > 8192) return nullptr;
    // Painting keeps the window's own offset, so the image must reach its right and bottom edges:
    // a window from 10 to 210 across needs 210 columns, not 200.
    std::unique_ptr<draw::DeviceContext> dc = draw::CreateImageDC(r.right, r.bottom + NonClientHeight(window));
    if (!dc || !dc->Raster()) return nullptr;
    DeviceDrawContext context(*dc);
    PaintWindow(window, context);
    return dc;
}

WindowPicture PictureOf(const std::unique_ptr<draw::DeviceContext>& dc)
{
    WindowPicture picture;
    if (!dc) return picture;
    // A device context that is not null must have a raster here; Paint and PictureOfDrawing check
    // that beforehand.
    const draw::RasterImage& raster = *dc->Raster();
    picture.width = raster.Width();
    picture.height = raster.Height();
    picture.pixels.reserve(static_cast<std::size_t>(picture.width) * picture.height);
    raster.BeginDirectAccess();
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) picture.pixels.push_back(draw::FromPixel(raster.Row(y)[x]));
    return picture;
}

// One small context per thread with the dialog font selected, made when
// first asked; null when the drawing layer has none.
DrawContext* MeasuringContext()
{
    struct Measurer {
        // Declared before the context that refers to it, so it is made first and destroyed last.
        std::unique_ptr<draw::DeviceContext> dc = draw::CreateImageDC(1, 1);
        std::unique_ptr<DeviceDrawContext> context = dc ? std::make_unique<DeviceDrawContext>(*dc) : nullptr;
    };
    thread_local Measurer measurer;
    return measurer.context.get();
}

void CollectCutListTexts(CWnd& window, DrawContext& dc, std::vector<std::string>& cut)
{
    // A hidden window ends the descent, so its children are not looked at either.
    if (!window.IsWindowVisible()) return;
    const Rect r = window.GetWindowRect();
    CutTextsOfList(window, dc, {0, 0, r.Width(), r.Height()}, cut);
    // The dialogs a window owns are not in its picture.
    for (platform::HWND child : platform::GetChildren(window.GetSafeHwnd()))
        if (CWnd* c = CWnd::FromHandle(child); c && !IsTopLevelWindow(*c)) CollectCutListTexts(*c, dc, cut);
}

}  // namespace

int MeasureDialogText(const std::string& text)
{
    if (text.empty()) return 0;
    DrawContext* dc = MeasuringContext();
    // Without a context, 6 pixels a byte are assumed: "abc" gives 18.
    return dc ? dc->TextWidth(text) : 6 * static_cast<int>(text.size());
}

std::vector<std::string> CutListTexts(CWnd& window)
{
    std::vector<std::string> cut;
    if (DrawContext* dc = MeasuringContext()) CollectCutListTexts(window, *dc, cut);
    return cut;
}

bool SaveWindowPng(CWnd& window, const std::string& path)
{
    const std::unique_ptr<draw::DeviceContext> dc = Paint(window);
    return dc && dc->Raster()->SavePng(path);
}

WindowPicture PictureOfWindow(CWnd& window) { return PictureOf(Paint(window)); }

WindowPicture PictureOfControl(CWnd& control)
{
    // A control drawn alone lies on the dialog's face, as it does in the
    // dialog: what it leaves unpainted (a picture without a bitmap) is face.
    const Rect r = control.GetWindowRect();
    // PaintControl moves the control to the origin, so its width and height are enough for the
    // picture.
    return PictureOfDrawing(r.Width(), r.Height(), palette::kFace,
                            [&control](DrawContext& dc) { PaintControl(control, dc); });
}

WindowPicture PictureOfDrawing(int width, int height, COLORREF background, const std::function<void(DrawContext&)>& paint)
{
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) return {};
    std::unique_ptr<draw::DeviceContext> dc = draw::CreateImageDC(width, height, background);
    if (!dc || !dc->Raster()) return {};
    {
        DeviceDrawContext context(*dc);
        // The context lives only in this block, so paint must not keep a reference to it.
        paint(context);
    }
    return PictureOf(dc);
}

}  // namespace ui

/*
 * Turns a display list into the bytes of an enhanced metafile, with libuemf making the records.
 * WriteEmf passes the items in order to one EmfBuilder, which first records whatever state differs
 * from what a player would have at that point, then the drawing itself, and widens the picture's
 * bounds as it goes. The records gather in a body, and the header is put in front at the end, when
 * its sizes, counts and bounds are known. A record that cannot be made does not stop the run, but
 * the result is then an empty string.
 */
#include <uemf.h>
#include <uemf_utf.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

#include "platform/draw/metafilewriter.h"
#include "platform/draw/rasterimage.h"
#include "platform/draw/text.h"

namespace draw {

namespace {

// Marks a handle as a stock object: the low bits are the StockObject index, so NULL_PEN becomes
// 0x80000008. Such a handle needs no create record and must not be deleted.
constexpr std::uint32_t kStock = 0x80000000u;

U_COLORREF Color(COLORREF c) { return colorref3_set(GetRValue(c), GetGValue(c), GetBValue(c)); }

// libuemf returns a malloc'd buffer, or null when it cannot convert; null gives an empty string
// here. Text then records no text, and Finish writes no description.
std::u16string Utf16(const std::string& text)
{
    std::u16string out;
    std::size_t length = 0;
    uint16_t* converted = U_Utf8ToUtf16le(text.c_str(), text.size(), &length);
    if (converted) {
        out.assign(reinterpret_cast<const char16_t*>(converted), length);
        std::free(converted);
    }
    return out;
}

// Keeps in current_, pen_, brush_ and font_ a mirror of the player's device context after the
// records so far. The Sync methods record only differences from this mirror, so a record that
// changes state must be matched by an update here, or later items would be played with stale
// state. One instance makes one picture, and Finish comes last because it closes the saved level.
class EmfBuilder {
public:
    // Clipping goes back to this first saved level.
    explicit EmfBuilder(const EmfInfo& info) : info_(info) { Add(U_EMRSAVEDC_set()); }

    void Item(const DrawItem& item);
    std::string Finish();
    bool Failed() const { return failed_; }

private:
    // Takes over a record made by libuemf.
    void Add(char* record);
    std::uint32_t NewHandle();
    void FreeHandle(std::uint32_t handle);
    void SyncState(const DcState& s);
    void SyncMapping(const Mapping& map);
    void SyncPen(const Pen& pen);
    void SyncBrush(const Brush& brush);
    void SyncFont(const LOGFONT& font);
    void Grow(const Rect& deviceInclusive);
    void GrowPoints(const DcState& s, const std::vector<Point>& points, int pad);
    U_RECTL RecordBounds(const DcState& s, const std::vector<Point>& points) const;
    void PointsRecord(const DcState& s, const std::vector<Point>& points, bool polygon);
    void Text(const DrawItem& item);
    void Blit(const DrawItem& item);

    EmfInfo info_;
    std::string body_;
    std::uint32_t records_ = 0;
    // Numbers of the objects that exist at this point of the picture; a deleted object's number is
    // free to be given out again.
    std::set<std::uint32_t> used_;
    // Not lowered when a handle is freed: the header's handle count has to cover the largest
    // number used anywhere in the picture.
    std::uint32_t highest_ = 0;
    DcState current_;
    std::uint32_t pen_ = kStock | 7;    // BLACK_PEN
    std::uint32_t brush_ = kStock | 0;  // WHITE_BRUSH
    std::uint32_t font_ = kStock | 13;  // SYSTEM_FONT
    // False while the player still has the stock font. A default LOGFONT in current_.font does not
    // describe that font, so comparing alone could wrongly skip the first font record.
    bool fontSet_ = false;
    bool any_ = false;
    // Inclusive device pixels. It starts inside out, so that the first Grow replaces all four
    // sides.
    Rect bounds_{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    bool failed_ = false;
};

// Copies as many bytes as the record's own header gives, then frees it. After a null record the
// builder carries on, but failed_ stays set and Finish returns nothing.
void EmfBuilder::Add(char* record)
{
    if (!record) {
        failed_ = true;
        return;
    }
    const U_EMR* header = reinterpret_cast<const U_EMR*>(record);
    body_.append(record, header->nSize);
    ++records_;
    std::free(record);
}

// Gives out the lowest free number. If only pens change, the first gets 1 and the second 2; then 1
// is freed, so the third gets 1 again and highest_ stays at 2.
std::uint32_t EmfBuilder::NewHandle()
{
    std::uint32_t h = 1;
    while (used_.count(h)) ++h;
    used_.insert(h);
    highest_ = std::max(highest_, h);
    return h;
}

void EmfBuilder::FreeHandle(std::uint32_t handle)
{
    if (handle & kStock) return;
    Add(U_EMRDELETEOBJECT_set(handle));
    used_.erase(handle);
}

void EmfBuilder::SyncPen(const Pen& pen)
{
    if (pen == current_.pen) return;
    std::uint32_t handle;
    if (pen.style == PS_NULL) {
        handle = kStock | NULL_PEN;
    } else {
        handle = NewHandle();
        Add(U_EMRCREATEPEN_set(handle, logpen_set(static_cast<uint32_t>(pen.style),
                                                  U_POINT{pen.width, 0}, Color(pen.color))));
    }
    Add(U_EMRSELECTOBJECT_set(handle));
    // The new pen is selected before the old one is deleted, since a selected object must not be
    // deleted. FreeHandle passes over stock handles, so the first change away from BLACK_PEN
    // deletes nothing.
    FreeHandle(std::exchange(pen_, handle));
    current_.pen = pen;
}

void EmfBuilder::SyncBrush(const Brush& brush)
{
    if (brush == current_.brush) return;
    std::uint32_t handle;
    if (brush.style == BS_NULL) {
        handle = kStock | NULL_BRUSH;
    } else {
        handle = NewHandle();
        Add(U_EMRCREATEBRUSHINDIRECT_set(handle, logbrush_set(U_BS_SOLID, Color(brush.color), 0)));
    }
    Add(U_EMRSELECTOBJECT_set(handle));
    FreeHandle(std::exchange(brush_, handle));
    current_.brush = brush;
}

void EmfBuilder::SyncFont(const LOGFONT& font)
{
    if (fontSet_ && font == current_.font) return;
    std::u16string face = Utf16(font.lfFaceName);
    // The record holds a fixed array of 32 UTF-16 units, so the name is padded with zeros to that
    // length and the last unit is kept as its end.
    face.resize(32, u'\0');
    face[31] = u'\0';
    const U_LOGFONT lf = logfont_set(font.lfHeight, font.lfWidth, font.lfEscapement, font.lfOrientation,
                                     font.lfWeight, font.lfItalic, font.lfUnderline, font.lfStrikeOut,
                                     font.lfCharSet, font.lfOutPrecision, font.lfClipPrecision, font.lfQuality,
                                     font.lfPitchAndFamily, reinterpret_cast<uint16_t*>(face.data()));
    const std::uint32_t handle = NewHandle();
    Add(U_EMREXTCREATEFONTINDIRECTW_set(handle, reinterpret_cast<const char*>(&lf), nullptr));
    Add(U_EMRSELECTOBJECT_set(handle));
    FreeHandle(std::exchange(font_, handle));
    current_.font = font;
    fontSet_ = true;
}

// Only what changed is recorded: a player sets the viewport of a picture
// itself, so defaults are never written out.
void EmfBuilder::SyncMapping(const Mapping& map)
{
    Mapping& was = current_.map;
    // The order matters to a player: extents only take effect in the isotropic and anisotropic
    // modes, so the mode goes first, and in isotropic mode the window extent has to be set before
    // the viewport extent, which is adjusted to it.
    if (map.mode != was.mode) Add(U_EMRSETMAPMODE_set(static_cast<uint32_t>(map.mode)));
    if (!(map.windowExt == was.windowExt))
        Add(U_EMRSETWINDOWEXTEX_set(sizel_set(map.windowExt.cx, map.windowExt.cy)));
    if (!(map.viewportExt == was.viewportExt))
        Add(U_EMRSETVIEWPORTEXTEX_set(sizel_set(map.viewportExt.cx, map.viewportExt.cy)));
    if (!(map.windowOrg == was.windowOrg))
        Add(U_EMRSETWINDOWORGEX_set(point32_set(map.windowOrg.x, map.windowOrg.y)));
    if (!(map.viewportOrg == was.viewportOrg))
        Add(U_EMRSETVIEWPORTORGEX_set(point32_set(map.viewportOrg.x, map.viewportOrg.y)));
    was = map;
}

void EmfBuilder::SyncState(const DcState& s)
{
    if (s.clip != current_.clip) {
        // Clipping is set the way a device records it: back to the saved
        // level (no clipping, default objects and modes), save again, and
        // intersect.
        Add(U_EMRRESTOREDC_set(-1));
        // Leaves a saved level for the next clip change to go back to, and for the restore in
        // Finish.
        Add(U_EMRSAVEDC_set());
        // The restore has selected the stock objects again, so the recorded ones are free to be
        // deleted. With the mirror back at its defaults, the code below records anew everything
        // that differs from them.
        FreeHandle(std::exchange(pen_, kStock | BLACK_PEN));
        FreeHandle(std::exchange(brush_, kStock | WHITE_BRUSH));
        FreeHandle(std::exchange(font_, kStock | SYSTEM_FONT));
        current_ = DcState{};
        fontSet_ = false;
        if (s.clip) {
            // The clip is kept in device units but the record takes logical ones, which the player
            // converts with its current mapping. The mapping must therefore be recorded before the
            // rectangle.
            SyncMapping(s.map);
            const Point a = s.map.ToLogical(Point{s.clip->left, s.clip->top});
            const Point b = s.map.ToLogical(Point{s.clip->right, s.clip->bottom});
            Add(U_EMRINTERSECTCLIPRECT_set(U_RECTL{a.x, a.y, b.x, b.y}));
        }
        current_.clip = s.clip;
    }
    // The font is left out here and recorded by Text, so a picture without text carries no font
    // objects.
    SyncMapping(s.map);
    SyncPen(s.pen);
    SyncBrush(s.brush);
    if (s.textColor != current_.textColor) Add(U_EMRSETTEXTCOLOR_set(Color(s.textColor)));
    if (s.bkColor != current_.bkColor) Add(U_EMRSETBKCOLOR_set(Color(s.bkColor)));
    if (s.bkMode != current_.bkMode) Add(U_EMRSETBKMODE_set(static_cast<uint32_t>(s.bkMode)));
    if (s.textAlign != current_.textAlign) Add(U_EMRSETTEXTALIGN_set(s.textAlign));
    current_.textColor = s.textColor;
    current_.bkColor = s.bkColor;
    current_.bkMode = s.bkMode;
    current_.textAlign = s.textAlign;
}

// Takes the corners in either order, since a mapping that flips an axis can swap left with right
// or top with bottom.
void EmfBuilder::Grow(const Rect& r)
{
    bounds_.left = std::min(bounds_.left, std::min(r.left, r.right));
    bounds_.top = std::min(bounds_.top, std::min(r.top, r.bottom));
    bounds_.right = std::max(bounds_.right, std::max(r.left, r.right));
    bounds_.bottom = std::max(bounds_.bottom, std::max(r.top, r.bottom));
    any_ = true;
}

void EmfBuilder::GrowPoints(const DcState& s, const std::vector<Point>& points, int pad)
{
    for (const Point& p : points) {
        const Point d = s.map.ToDevice(p);
        Grow(Rect{d.x - pad, d.y - pad, d.x + pad, d.y + pad});
    }
}

// The bounds of a single record, from the bare points in device units; the picture's own bounds,
// with the pen's padding, are kept by GrowPoints.
U_RECTL EmfBuilder::RecordBounds(const DcState& s, const std::vector<Point>& points) const
{
    U_RECTL r{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (const Point& p : points) {
        const Point d = s.map.ToDevice(p);
        r.left = std::min(r.left, d.x);
        r.top = std::min(r.top, d.y);
        r.right = std::max(r.right, d.x);
        r.bottom = std::max(r.bottom, d.y);
    }
    return r;
}

void EmfBuilder::PointsRecord(const DcState& s, const std::vector<Point>& points, bool polygon)
{
    const U_RECTL bounds = RecordBounds(s, points);
    // The 16-bit records take 4 bytes a point instead of 8, but one coordinate outside -32768 to
    // 32767 puts the whole figure into the 32-bit form: a single x of 40000 is enough.
    const bool small = std::all_of(points.begin(), points.end(), [](const Point& p) {
        return p.x >= INT16_MIN && p.x <= INT16_MAX && p.y >= INT16_MIN && p.y <= INT16_MAX;
    });
    const auto count = static_cast<uint32_t>(points.size());
    if (small) {
        std::vector<U_POINT16> p16;
        for (const Point& p : points) p16.push_back(point16_set(static_cast<int16_t>(p.x), static_cast<int16_t>(p.y)));
        Add(polygon ? U_EMRPOLYGON16_set(bounds, count, p16.data()) : U_EMRPOLYLINE16_set(bounds, count, p16.data()));
    } else {
        std::vector<U_POINTL> p32;
        for (const Point& p : points) p32.push_back(point32_set(p.x, p.y));
        Add(polygon ? U_EMRPOLYGON_set(bounds, count, p32.data()) : U_EMRPOLYLINE_set(bounds, count, p32.data()));
    }
}

void EmfBuilder::Text(const DrawItem& item)
{
    const DcState& s = item.state;
    SyncFont(s.font);
    const std::u16string text = Utf16(item.text);
    if (text.empty()) return;
    // Advances per character, from the layer's own measurement.
    const double height = s.font.lfHeight;
    std::vector<uint32_t> dx;
    for (int advance : CharacterAdvances(s.font, height, item.text)) dx.push_back(static_cast<uint32_t>(advance));
    // The record needs one advance for each UTF-16 unit, however many the measurement returned.
    dx.resize(text.size(), 0);
    const Size extent = MeasureText(s.font, height, item.text);
    const Point at = item.points[0];
    // left and top serve only the bounds. The record gets the reference point itself, because the
    // player applies the recorded text alignment to it.
    int left = at.x;
    int top = at.y;
    // TA_CENTER (6) contains the bit of TA_RIGHT (2), so the masked value is compared as a whole.
    // With a width of 100 at x = 50, centred text starts at 0 and right-aligned text at -50.
    if ((s.textAlign & TA_CENTER) == TA_CENTER) left -= extent.cx / 2;
    else if ((s.textAlign & TA_CENTER) == TA_RIGHT) left -= extent.cx;
    if ((s.textAlign & TA_BASELINE) == TA_BOTTOM) top -= extent.cy;
    else if ((s.textAlign & TA_BASELINE) == TA_BASELINE) top -= extent.cy * 4 / 5;
    // The box turns about the reference point with the escapement.
    const double angle = -s.font.lfEscapement / 10.0 * 3.14159265358979323846 / 180.0;
    // Escapement counts counter-clockwise while y grows downwards, hence the negated angle. At 900
    // it is -90 degrees, and a corner 100 to the right of the reference point lands 100 above it.
    Rect turned{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (const Point corner : {Point{left, top}, Point{left + extent.cx, top}, Point{left, top + extent.cy},
                               Point{left + extent.cx, top + extent.cy}}) {
        const double dx = corner.x - at.x;
        const double dy = corner.y - at.y;
        const Point p = s.map.ToDevice(Point{static_cast<int>(std::lround(at.x + dx * std::cos(angle) - dy * std::sin(angle))),
                                             static_cast<int>(std::lround(at.y + dx * std::sin(angle) + dy * std::cos(angle)))});
        turned = Rect{std::min(turned.left, p.x), std::min(turned.top, p.y), std::max(turned.right, p.x),
                      std::max(turned.bottom, p.y)};
    }
    // The box ends one pixel past the text, while metafile bounds include their last pixel.
    const U_RECTL bounds{turned.left, turned.top, turned.right - 1, turned.bottom - 1};
    Grow(Rect{bounds.left, bounds.top, bounds.right, bounds.bottom});
    const U_RECTL none{0, 0, -1, -1};
    std::u16string copy = text;
    char* emrtext = emrtext_set(point32_set(at.x, at.y), static_cast<U_NUM_STR>(text.size()), 2, copy.data(),
                                U_ETO_NONE, none, dx.data());
    if (!emrtext) {
        failed_ = true;
        return;
    }
    // The record takes a copy of the text block, so the block is still freed here.
    Add(U_EMREXTTEXTOUTW_set(bounds, U_GM_COMPATIBLE, 1.0f, 1.0f, reinterpret_cast<PU_EMRTEXT>(emrtext)));
    std::free(emrtext);
}

void EmfBuilder::Blit(const DrawItem& item)
{
    // The item must carry an image; the pointer is not checked.
    const RasterImage& image = *item.image;
    const int w = image.Width();
    const int h = image.Height();
    // 32-bit rows from the bottom, as the bitmap format has them.
    std::string pixels;
    pixels.reserve(static_cast<std::size_t>(w) * h * 4);
    image.BeginDirectAccess();
    for (int y = h - 1; y >= 0; --y) pixels.append(reinterpret_cast<const char*>(image.Row(y)), w * 4u);
    const U_BITMAPINFOHEADER header =
        bitmapinfoheader_set(w, h, 1, 32, U_BI_RGB, static_cast<uint32_t>(pixels.size()), 3780, 3780, 0, 0);
    PU_BITMAPINFO info = bitmapinfo_set(header, nullptr);
    const Rect d = item.state.map.ToDevice(item.rect);
    const U_RECTL bounds{d.left, d.top, d.right - 1, d.bottom - 1};
    Grow(Rect{bounds.left, bounds.top, bounds.right, bounds.bottom});
    const U_XFORM identity = xform_set(1, 0, 0, 1, 0, 0);
    // The destination is in logical units and the source in image pixels, so the player stretches
    // the bitmap when the mapping scales. The source origin is 0, 0 because the item holds just
    // the blitted part.
    Add(U_EMRSTRETCHBLT_set(bounds, point32_set(item.rect.left, item.rect.top),
                            point32_set(item.rect.Width(), item.rect.Height()), point32_set(0, 0),
                            point32_set(w, h), identity, colorref3_set(255, 255, 255), U_DIB_RGB_COLORS,
                            item.rop, info, static_cast<uint32_t>(pixels.size()), pixels.data()));
    std::free(info);
}

void EmfBuilder::Item(const DrawItem& item)
{
    const DcState& s = item.state;
    // Half the pen width, by which lines reach past their points: a width of 5 gives 2, while 0
    // and 1 give 0.
    const int pad = (s.pen.style == PS_NULL) ? 0 : std::max(s.pen.width, 1) / 2;
    switch (item.op) {
    case DrawOp::Polyline:
        SyncState(s);
        GrowPoints(s, item.points, pad);
        // A single line is written as a move and a line, which need no bounds or point array.
        if (item.points.size() == 2) {
            Add(U_EMRMOVETOEX_set(point32_set(item.points[0].x, item.points[0].y)));
            Add(U_EMRLINETO_set(point32_set(item.points[1].x, item.points[1].y)));
        } else {
            PointsRecord(s, item.points, false);
        }
        break;
    case DrawOp::Polygon:
        SyncState(s);
        GrowPoints(s, item.points, pad);
        PointsRecord(s, item.points, true);
        break;
    case DrawOp::Rectangle:
    case DrawOp::Ellipse:
    case DrawOp::Arc: {
        SyncState(s);
        const Rect d = s.map.ToDevice(item.rect);
        Grow(Rect{d.left, d.top, d.right - 1, d.bottom - 1});
        const U_RECTL box{item.rect.left, item.rect.top, item.rect.right, item.rect.bottom};
        if (item.op == DrawOp::Rectangle) Add(U_EMRRECTANGLE_set(box));
        else if (item.op == DrawOp::Ellipse) Add(U_EMRELLIPSE_set(box));
        else
            Add(U_EMRARC_set(box, point32_set(item.points[0].x, item.points[0].y),
                             point32_set(item.points[1].x, item.points[1].y)));
        break;
    }
    case DrawOp::FillRect: {
        // A rectangle without outline, which covers exactly the pixels of
        // the filled one when it reaches one pixel further.
        DcState fill = s;
        // Goes through SyncState like any other state, so the mirror knows about the missing pen,
        // and the next outlined item gets its own pen recorded again. Fills of one colour in a row
        // share a brush.
        fill.pen = Pen{PS_NULL, 1, 0};
        fill.brush = Brush{BS_SOLID, item.color};
        SyncState(fill);
        const Rect d = s.map.ToDevice(item.rect);
        Grow(Rect{d.left, d.top, d.right - 1, d.bottom - 1});
        // Worked out in device pixels and mapped back, so that the extra pixel is right at any
        // scale. Unscaled, a fill of 0, 0, 10, 10 is written as 0, 0, 11, 11, and without a pen
        // the player paints pixels 0 to 9.
        const Point one = s.map.ToLogical(Point{d.right + 1, d.bottom + 1});
        Add(U_EMRRECTANGLE_set(U_RECTL{item.rect.left, item.rect.top, one.x, one.y}));
        break;
    }
    case DrawOp::SetPixel: {
        SyncState(s);
        GrowPoints(s, item.points, 0);
        Add(U_EMRSETPIXELV_set(point32_set(item.points[0].x, item.points[0].y), Color(item.color)));
        break;
    }
    case DrawOp::Text:
        SyncState(s);
        Text(item);
        break;
    case DrawOp::BitBlt:
        SyncState(s);
        Blit(item);
        break;
    case DrawOp::DragRect: break;  // a screen feedback, not part of a picture
    }
}

std::string EmfBuilder::Finish()
{
    // Closes the level saved by the constructor or by the last clip change.
    Add(U_EMRRESTOREDC_set(-1));
    EMFTRACK track{};
    Add(U_EMREOF_set(0, nullptr, &track));
    // The usual form of empty inclusive bounds, in place of the inside-out start values.
    if (!any_) bounds_ = Rect{0, 0, -1, -1};
    const DeviceMetrics& ref = info_.reference;
    Rect frame = info_.frame;
    if (frame == Rect{} && ref.widthPixels > 0 && ref.heightPixels > 0) {
        // The frame is in hundredths of a millimetre. On a reference device 1920 pixels and 480 mm
        // wide, pixel 200 becomes 200 * 480 * 100 / 1920 = 5000, which is 50 mm. A frame given by
        // the caller is used as it is.
        const auto toX = [&](long v) { return static_cast<int>(v * ref.widthMm * 100L / ref.widthPixels); };
        const auto toY = [&](long v) { return static_cast<int>(v * ref.heightMm * 100L / ref.heightPixels); };
        frame = any_ ? Rect{toX(bounds_.left), toY(bounds_.top), toX(bounds_.right + 1L), toY(bounds_.bottom + 1L)} :
                       Rect{0, 0, 0, 0};
    }
    std::u16string description = Utf16(info_.description);
    if (!description.empty()) {
        // A description has to end in two zeros, so a second one is added unless the text already
        // brought its own.
        description.push_back(u'\0');
        if (description.size() < 2 || description[description.size() - 2] != u'\0') description.push_back(u'\0');
    }
    char* header = U_EMRHEADER_set(U_RECTL{bounds_.left, bounds_.top, bounds_.right, bounds_.bottom},
                                   U_RECTL{frame.left, frame.top, frame.right, frame.bottom}, nullptr,
                                   static_cast<U_CBSTR>(description.size()),
                                   description.empty() ? nullptr : reinterpret_cast<uint16_t*>(description.data()),
                                   sizel_set(ref.widthPixels, ref.heightPixels), sizel_set(ref.widthMm, ref.heightMm),
                                   0);
    if (!header || failed_) {
        std::free(header);
        return {};
    }
    std::string out(header, reinterpret_cast<const U_EMR*>(header)->nSize);
    std::free(header);
    out += body_;
    // Overwrites header fields at their fixed byte offsets, once the body has been appended and
    // the full size is known.
    const auto put32 = [&](std::size_t offset, std::uint32_t v) { std::memcpy(&out[offset], &v, 4); };
    put32(48, static_cast<std::uint32_t>(out.size()));  // nBytes
    put32(52, records_ + 1);                             // nRecords, with the header
    // The field has 16 bits, so the count is capped. With 3 as the highest handle it is 4.
    const auto handles = static_cast<std::uint16_t>(std::min<std::uint32_t>(highest_ + 1, 0xFFFF));
    std::memcpy(&out[56], &handles, 2);  // nHandles, slot 0 being the metafile
    return out;
}

}  // namespace

// The order of the list is kept, since later items paint over earlier ones and rely on the state
// these have recorded. An empty list still gives a valid picture with empty bounds.
std::string WriteEmf(const DisplayList& list, const EmfInfo& info)
{
    EmfBuilder builder(info);
    for (const DrawItem& item : list.Items()) builder.Item(item);
    return builder.Finish();
}

}  // namespace draw

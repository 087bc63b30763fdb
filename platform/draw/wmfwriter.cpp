/*
 * Turns a display list into the bytes of an old-style Windows metafile. WriteWmf calls Start once,
 * Item for each entry in list order and Finish last. Drawing items first pass through Sync, which
 * compares their device state with the state recorded so far and writes the differences; the
 * drawing record follows. Records collect in one body, and Finish puts the header in front because
 * sizes and object counts are known only then. One record that cannot be made turns the whole
 * result into an empty string.
 */
#include <uwmf.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/draw/metafilewriter.h"
#include "platform/draw/rasterimage.h"

namespace draw {

namespace {

U_COLORREF Color(COLORREF c) { return colorref3_set(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Metafile coordinates have 16 bits. Saturating keeps a far point on its own side: 40000 becomes
// 32767, where a bare cast would wrap to -25536.
int16_t Clamp16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

U_POINT16 P16(Point p) { return point16_set(Clamp16(p.x), Clamp16(p.y)); }

U_RECT16 R16(const Rect& r) { return U_RECT16{Clamp16(r.left), Clamp16(r.top), Clamp16(r.right), Clamp16(r.bottom)}; }

// WMF texts are 8-bit: code points of Latin-1 pass, others become '?'.
std::string Latin1(const std::string& utf8)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            // For bytes C3 A9 this gives (3 << 6) | 0x29 = 0xE9, which fits in one byte and is
            // kept.
            const unsigned cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            out += cp < 256 ? static_cast<char>(cp) : '?';
            i += 2;
        } else {
            // A longer sequence gives one '?' for the whole character, as its continuation bytes
            // are skipped: E2 82 AC becomes a single '?'. A two-byte lead at the very end of the
            // text lands here too.
            out += '?';
            ++i;
            while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) ++i;
        }
    }
    return out;
}

// Owns the object table that numbers pens, brushes and fonts, hence no copying. Between Start and
// Finish exactly one saved device level is open.
class WmfBuilder {
public:
    WmfBuilder() { wmf_htable_create(16, 16, &handles_); }
    ~WmfBuilder() { wmf_htable_free(&handles_); }
    WmfBuilder(const WmfBuilder&) = delete;
    WmfBuilder& operator=(const WmfBuilder&) = delete;

    void Start();
    void Item(const DrawItem& item);
    std::string Finish();

private:
    void Add(char* record);
    void Sync(const DcState& s);
    void SyncMapping(const Mapping& map);
    void Replace(uint32_t& slot, char* createRecord, uint32_t handle);

    WMFHANDLES* handles_ = nullptr;
    std::string body_;
    std::uint32_t largest_ = 0;
    bool failed_ = false;
    // The state a player would be in after the records written so far. It has to change together
    // with them, or Sync would leave out a needed record.
    DcState current_;
    // Forces a font record even when the wanted font equals the default one; pen_ and brush_ use
    // kNone for the same purpose.
    bool fontSet_ = false;
    // Slots of the object table count from 0; none is all ones, as the
    // table leaves a deleted one.
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    uint32_t pen_ = kNone;
    uint32_t brush_ = kNone;
    uint32_t font_ = kNone;
};

// Takes ownership of the record and frees it. A null record only sets failed_, so callers need no
// check of their own and Finish discards the result.
void WmfBuilder::Add(char* record)
{
    if (!record) {
        failed_ = true;
        return;
    }
    // Each record begins with its own length in 16-bit words: a save record says 3 and takes 6
    // bytes.
    std::uint32_t words = 0;
    std::memcpy(&words, record, 4);
    body_.append(record, words * 2u);
    largest_ = std::max(largest_, words);
    std::free(record);
}

void WmfBuilder::Start()
{
    // Clipping is undone by restoring this level, so a first save is kept.
    Add(U_WMRSAVEDC_set());
}

// The order matters: the old object stays selected until the new one takes its place, and only
// then may it be deleted. Both exist for a moment, so they occupy different slots.
void WmfBuilder::Replace(uint32_t& slot, char* createRecord, uint32_t handle)
{
    Add(createRecord);
    Add(wselectobject_set(handle, handles_));
    if (slot != kNone) Add(wdeleteobject_set(&slot, handles_));
    slot = handle;
}

// Only what changed is recorded: the player of a metafile picture sets the
// viewport itself, so defaults are never written out.
void WmfBuilder::SyncMapping(const Mapping& map)
{
    Mapping& was = current_.map;
    // The mode goes before the extents, because a player ignores extents set while a fixed mode
    // such as MM_TEXT is in force.
    if (map.mode != was.mode) Add(U_WMRSETMAPMODE_set(static_cast<uint16_t>(map.mode)));
    if (!(map.windowExt == was.windowExt))
        Add(U_WMRSETWINDOWEXT_set(point16_set(Clamp16(map.windowExt.cx), Clamp16(map.windowExt.cy))));
    if (!(map.viewportExt == was.viewportExt))
        Add(U_WMRSETVIEWPORTEXT_set(point16_set(Clamp16(map.viewportExt.cx), Clamp16(map.viewportExt.cy))));
    if (!(map.windowOrg == was.windowOrg)) Add(U_WMRSETWINDOWORG_set(P16(map.windowOrg)));
    if (!(map.viewportOrg == was.viewportOrg)) Add(U_WMRSETVIEWPORTORG_set(P16(map.viewportOrg)));
    was = map;
}

void WmfBuilder::Sync(const DcState& s)
{
    // A clip record can only narrow the clip region, so every change of clip returns to the
    // unclipped saved level, saves it again and starts from there.
    if (s.clip != current_.clip) {
        Add(U_WMRRESTOREDC_set(-1));
        Add(U_WMRSAVEDC_set());
        // The restored device has the default objects and modes again.
        current_ = DcState{};
        // The slots in pen_ and brush_ are kept: restoring deselects those objects but does not
        // delete them, and Replace or Finish still has to.
        fontSet_ = false;
        if (s.clip) {
            // The clip is held in device units but recorded in logical ones, so the mapping must
            // be recorded before the clip that relies on it.
            const Point a = s.map.ToLogical(Point{s.clip->left, s.clip->top});
            const Point b = s.map.ToLogical(Point{s.clip->right, s.clip->bottom});
            SyncMapping(s.map);
            Add(U_WMRINTERSECTCLIPRECT_set(R16(Rect{a.x, a.y, b.x, b.y})));
        }
        current_.clip = s.clip;
    }
    SyncMapping(s.map);
    if (!(s.pen == current_.pen) || pen_ == kNone) {
        uint32_t handle = 0;
        char* record = wcreatepenindirect_set(
            &handle, handles_,
            U_PEN_set(static_cast<uint16_t>(s.pen.style), static_cast<uint16_t>(std::clamp(s.pen.width, 0, 32767)),
                      Color(s.pen.color)));
        Replace(pen_, record, handle);
        current_.pen = s.pen;
    }
    if (!(s.brush == current_.brush) || brush_ == kNone) {
        uint32_t handle = 0;
        // Two kinds of brush are written: BS_NULL stays null, and any other style becomes solid in
        // the brush's colour.
        char* record = wcreatebrushindirect_set(
            &handle, handles_,
            U_WLOGBRUSH_set(static_cast<uint16_t>(s.brush.style == BS_NULL ? U_BS_NULL : U_BS_SOLID),
                            Color(s.brush.color), 0));
        Replace(brush_, record, handle);
        current_.brush = s.brush;
    }
    if (!(s.font == current_.font) || !fontSet_) {
        char face[32];
        std::memcpy(face, s.font.lfFaceName, sizeof face);
        // A face name may fill all 32 characters, so the end is forced before it is used as a C
        // string.
        face[31] = '\0';
        U_FONT* font = U_FONT_set(Clamp16(s.font.lfHeight), Clamp16(s.font.lfWidth), Clamp16(s.font.lfEscapement),
                                  Clamp16(s.font.lfOrientation), Clamp16(s.font.lfWeight), s.font.lfItalic,
                                  s.font.lfUnderline, s.font.lfStrikeOut, s.font.lfCharSet, s.font.lfOutPrecision,
                                  s.font.lfClipPrecision, s.font.lfQuality, s.font.lfPitchAndFamily, face);
        uint32_t handle = 0;
        // A failed font gives a null record, which Add turns into failure of the whole metafile.
        char* record = font ? wcreatefontindirect_set(&handle, handles_, font) : nullptr;
        std::free(font);
        Replace(font_, record, handle);
        current_.font = s.font;
        fontSet_ = true;
    }
    if (s.textColor != current_.textColor) Add(U_WMRSETTEXTCOLOR_set(Color(s.textColor)));
    if (s.bkColor != current_.bkColor) Add(U_WMRSETBKCOLOR_set(Color(s.bkColor)));
    if (s.bkMode != current_.bkMode) Add(U_WMRSETBKMODE_set(static_cast<uint16_t>(s.bkMode)));
    if (s.textAlign != current_.textAlign) Add(U_WMRSETTEXTALIGN_set(static_cast<uint16_t>(s.textAlign)));
    current_.textColor = s.textColor;
    current_.bkColor = s.bkColor;
    current_.bkMode = s.bkMode;
    current_.textAlign = s.textAlign;
}

void WmfBuilder::Item(const DrawItem& item)
{
    const DcState& s = item.state;
    switch (item.op) {
    case DrawOp::Polyline:
    case DrawOp::Polygon: {
        Sync(s);
        if (item.op == DrawOp::Polyline && item.points.size() == 2) {
            Add(U_WMRMOVETO_set(P16(item.points[0])));
            Add(U_WMRLINETO_set(P16(item.points[1])));
            break;
        }
        std::vector<U_POINT16> points;
        for (const Point& p : item.points) points.push_back(P16(p));
        // The record's count has 16 bits; points past the first 32767 are left out.
        const auto count = static_cast<uint16_t>(std::min<std::size_t>(points.size(), 32767));
        Add(item.op == DrawOp::Polygon ? U_WMRPOLYGON_set(count, points.data()) :
                                         U_WMRPOLYLINE_set(count, points.data()));
        break;
    }
    case DrawOp::Rectangle:
        Sync(s);
        Add(U_WMRRECTANGLE_set(R16(item.rect)));
        break;
    case DrawOp::Ellipse:
        Sync(s);
        Add(U_WMRELLIPSE_set(R16(item.rect)));
        break;
    case DrawOp::Arc:
        Sync(s);
        // An arc item must carry two points, its start and its end, besides the bounding
        // rectangle.
        Add(U_WMRARC_set(P16(item.points[0]), P16(item.points[1]), R16(item.rect)));
        break;
    case DrawOp::FillRect: {
        // Sending the altered copy through Sync keeps current_ true: the next item with a visible
        // pen gets it recorded again, and fills of one colour in a row share their objects.
        DcState fill = s;
        fill.pen = Pen{PS_NULL, 1, 0};
        fill.brush = Brush{BS_SOLID, item.color};
        Sync(fill);
        // Without a pen a rectangle leaves its right and bottom edge out, so
        // it reaches one unit further. The unit is logical: an old-style
        // metafile is played through a window onto a device it never knew,
        // so the recording's own viewport says nothing of its pixels.
        const int dx = s.map.ScaleX() < 0 ? -1 : 1, dy = s.map.ScaleY() < 0 ? -1 : 1;
        // With both scales positive, a right and bottom of 20 are recorded as 21. Where y runs
        // upward, a bottom of 10 becomes 9.
        Add(U_WMRRECTANGLE_set(R16(Rect{item.rect.left, item.rect.top, item.rect.right + dx, item.rect.bottom + dy})));
        break;
    }
    case DrawOp::SetPixel:
        Sync(s);
        Add(U_WMRSETPIXEL_set(Color(item.color), P16(item.points[0])));
        break;
    case DrawOp::Text: {
        Sync(s);
        std::string text = Latin1(item.text);
        if (text.empty() || text.size() > 32767) break;
        Add(U_WMRTEXTOUT_set(P16(item.points[0]), text.data()));
        break;
    }
    case DrawOp::BitBlt: {
        // As a device records a blit into an old-style metafile: the source
        // goes along as a device-independent bitmap.
        Sync(s);
        // The bitmap is one block: a 40-byte header, then the pixels, which is why the call below
        // splits it at 40.
        const std::string dib = ImageToDib(*item.image);
        const auto* info = reinterpret_cast<const U_BITMAPINFO*>(dib.data());
        const Rect& r = item.rect;
        Add(U_WMRDIBSTRETCHBLT_set(P16(Point{r.left, r.top}), P16(Point{r.Width(), r.Height()}), point16_set(0, 0),
                                   P16(Point{item.image->Width(), item.image->Height()}), item.rop, info,
                                   static_cast<uint32_t>(dib.size() - 40), dib.data() + 40));
        break;
    }
    case DrawOp::DragRect: break;  // a screen feedback, not part of a picture
    }
}

std::string WmfBuilder::Finish()
{
    // Closes the level left open by Start or by the last change of clip.
    Add(U_WMRRESTOREDC_set(-1));
    // The restored device holds its stock objects again: ours can go.
    for (uint32_t* slot : {&pen_, &brush_, &font_})
        if (*slot != kNone) Add(wdeleteobject_set(slot, handles_));
    Add(U_WMREOF_set());
    char* header = U_WMRHEADER_set(nullptr, 0);
    if (!header || failed_) {
        std::free(header);
        return {};
    }
    std::string out(header, 18);
    std::free(header);
    out += body_;
    // The header wants the length of the whole file in words, in two halves: 200000 bytes are
    // 100000 words, or 0x186A0, stored as low 0x86A0 and high 1.
    const std::uint32_t words = static_cast<std::uint32_t>(out.size() / 2);
    const std::uint16_t low = static_cast<std::uint16_t>(words & 0xFFFF);
    const std::uint16_t high = static_cast<std::uint16_t>(words >> 16);
    // Freed slots are used again, so the player needs room for the table's peak, not for every
    // object ever created.
    const std::uint16_t objects = static_cast<std::uint16_t>(handles_ ? handles_->peak : 0);
    std::memcpy(&out[6], &low, 2);
    std::memcpy(&out[8], &high, 2);
    std::memcpy(&out[10], &objects, 2);
    std::memcpy(&out[12], &largest_, 4);
    return out;
}

}  // namespace

// An empty list still gives a complete metafile: a 9-word header and save, restore and end records
// of 3, 4 and 3 words, 38 bytes in all.
std::string WriteWmf(const DisplayList& list)
{
    WmfBuilder builder;
    builder.Start();
    for (const DrawItem& item : list.Items()) builder.Item(item);
    return builder.Finish();
}

}  // namespace draw

/*
 * Turns the bytes of an enhanced metafile into calls to the drawing functions registered in
 * TheCallbacks. ConvertEnhancedMetafile reads the header and walks the records twice: first with a
 * dry Walker that follows the state and checks the records without drawing, then with a fresh one
 * that draws. A Walker carries the current pen, fill, font, position and mapping from record to
 * record and passes on coordinates already mapped. The text colour and the last starting mapping
 * are kept in globals between conversions, and callbacks that are not set are skipped.
 */
#include "metafile/builder.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "metafile/emfreader.h"
#include "platform/draw/gdi.h"
#include "platform/draw/screen.h"
#include "platform/messagebox.h"

namespace metafile {

namespace {

// Record types that are interpreted.
enum : std::uint32_t {
    EMR_POLYBEZIER = 2,
    EMR_POLYGON = 3,
    EMR_POLYLINE = 4,
    EMR_POLYBEZIERTO = 5,
    EMR_POLYLINETO = 6,
    EMR_SETWINDOWORGEX = 10,
    EMR_SETTEXTCOLOR = 24,
    EMR_SETBKCOLOR = 25,
    EMR_MOVETOEX = 27,
    EMR_SETWORLDTRANSFORM = 35,
    EMR_MODIFYWORLDTRANSFORM = 36,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40,
    EMR_ELLIPSE = 42,
    EMR_RECTANGLE = 43,
    EMR_ARC = 45,
    EMR_LINETO = 54,
    EMR_STRETCHBLT = 77,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTA = 83,
    EMR_EXTTEXTOUTW = 84,
    // These five must stay consecutive: Record recognizes 16-bit points by the range from here to
    // EMR_POLYLINETO16.
    EMR_POLYBEZIER16 = 85,
    EMR_POLYGON16 = 86,
    EMR_POLYLINE16 = 87,
    EMR_POLYBEZIERTO16 = 88,
    EMR_POLYLINETO16 = 89,
};

// Marks a handle as a stock object, whose number is in the remaining bits: 0x80000005 asks for
// stock object 5. Handles without the bit are looked up among the created objects.
constexpr std::uint32_t kStock = 0x80000000u;
constexpr double kDegreesPerRadian = 57.295781519243526;

// A created object, kept by its handle index until deleted.
struct Object {
    // Decides which of the fields below count; the others keep their defaults. A pen or fill
    // colour of -1 stands for no pen or no fill.
    enum Kind { Pen, Brush, Font } kind = Pen;
    int penStyle = 0, penWidth = 0, penColor = 0;
    int fillColor = 0;
    std::string face;
    int size = 11, italic = 0, bold = 0, underline = 0, symbol = 0;
};

// The text colour outlives a conversion, as the front end expects.
int g_textColor = 0;
// Set when the drawing walk begins, so a file refused by the check leaves the previous value in
// place.
Mapping g_lastMapping;

// Converting a double outside the int range is undefined, so large values are clamped: 3e9 becomes
// 2147483647. NaN and both infinities become 0, and the rest is cut toward zero, -1.9 to -1.
int Truncate(double v)
{
    if (!std::isfinite(v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(v);
}

// Holds the drawing state while one file's records pass through Record in their order. It serves a
// single walk: Start sets the mapping but does not reset pen, font, position or objects.
class Walker {
public:
    explicit Walker(bool dryRun) : dry_(dryRun), cb_(TheCallbacks()) {}

    void Start(const EmfHeader& header);
    // False with a reason when the record's contents do not fit it.
    bool Record(const RecordView& r, std::string& error);
    Mapping Map() const { return Mapping{sx_, sy_, ox_, oy_}; }

private:
    // Scales first and subtracts the offset afterwards, so offsets are in output units: with a
    // scale of 0.5 and an offset of 10, 100 becomes 40.
    double X(double v) const { return v * sx_ - ox_; }
    double Y(double v) const { return v * sy_ - oy_; }
    void Style() const { StyleWith(penColor_); }
    // Passes the pen colour separately so that text can be announced in the text colour without
    // changing the selected pen.
    void StyleWith(int penColor) const
    {
        if (!dry_ && cb_.style) cb_.style(penStyle_, penWidth_, penColor, fillColor_);
    }
    // Reads a poly record's points (count at 24, points from 28) into
    // xs_ and ys_; false with the error when the count does not fit.
    bool Points(const RecordView& r, bool small, std::string& error);
    void Polyline(const RecordView& r, bool small);
    void Text(const RecordView& r, bool wide);
    void Font(const RecordView& r);
    void Select(std::uint32_t handle);

    bool dry_;
    const Callbacks& cb_;
    // The current position, already mapped. A later change of origin or transform therefore does
    // not move it.
    double posX_ = 0, posY_ = 0;
    int penStyle_ = 0, penWidth_ = 0, penColor_ = 0, fillColor_ = 0;
    std::string face_ = "Arial";
    int size_ = 11, italic_ = 0, bold_ = 0, underline_ = 0, symbol_ = 0;
    double sx_ = 1, sy_ = 1;
    int ox_ = 0, oy_ = 0;
    // The mapping from before the first world transform; meaningful only while savedSet_ is true.
    Mapping saved_;
    bool savedSet_ = false;
    std::map<std::uint32_t, Object> objects_;
    std::vector<double> xs_, ys_;
};

// The frame is in hundredths of a millimetre, hence the 0.01. A frameRight of 20000 is 200 mm;
// over bounds 400 wide, at 4 pixels per mm, the scale is 200 / 400 x 4 = 2.
void Walker::Start(const EmfHeader& h)
{
    const double pxX = draw::ScreenPixelsPerMmX();
    const double pxY = draw::ScreenPixelsPerMmY();
    // Subtracted as doubles, because the difference of two 32-bit bounds can exceed the int range.
    const double width = static_cast<double>(h.boundsRight) - h.boundsLeft;
    const double height = static_cast<double>(h.boundsBottom) - h.boundsTop;
    // A picture without extent (empty bounds) is taken at its own size
    // rather than with an infinite or negative scale.
    sx_ = width > 0 ? h.frameRight * 0.01 / width * pxX : 1.0;
    sy_ = height > 0 ? h.frameBottom * 0.01 / height * pxY : 1.0;
    // Catches what the width test does not, such as a frame edge of zero or below.
    if (!std::isfinite(sx_) || sx_ <= 0) sx_ = 1.0;
    if (!std::isfinite(sy_) || sy_ <= 0) sy_ = 1.0;
    ox_ = oy_ = 0;
}

bool Walker::Points(const RecordView& r, bool small, std::string& error)
{
    constexpr std::size_t first = 28;
    const std::uint32_t count = r.U32(24);
    const std::size_t unit = small ? 4 : 8;
    // Must come before the loop: the count is taken from the file and could otherwise ask for
    // billions of points.
    if (!r.Has(first, count, unit)) {
        error = "a record's point count does not fit it";
        return false;
    }
    xs_.clear();
    ys_.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = first + i * unit;
        // A 16-bit point takes 4 bytes and a 32-bit one 8, with y in the second half. The third
        // 16-bit point is at 28 + 2 x 4 = 36.
        const double x = small ? r.I16(at) : r.I32(at);
        const double y = small ? r.I16(at + 2) : r.I32(at + 4);
        xs_.push_back(X(x));
        ys_.push_back(Y(y));
    }
    return true;
}

// Relies on Record having checked the fixed 76 bytes and the range of the characters; the loops
// here trust the count they read.
void Walker::Text(const RecordView& r, bool wide)
{
    const std::int32_t bl = r.I32(8), bt = r.I32(12), br = r.I32(16), bb = r.I32(20);
    const std::uint32_t chars = r.U32(44);
    const std::uint32_t offString = r.U32(48);
    double x1, y1, x2, y2;
    // The record's bounds are used when their right and bottom edges are positive; otherwise the
    // text's own rectangle at 56 to 68 takes their place.
    if (br > 0 && bb > 0) {
        x1 = bl, y1 = bt, x2 = br, y2 = bb;
    } else {
        x1 = r.I32(56), y1 = r.I32(60), x2 = r.I32(64), y2 = r.I32(68);
    }
    x1 = X(x1), x2 = X(x2), y1 = Y(y1), y2 = Y(y2);
    // A record without characters is taken as a filled box: the rectangle is drawn with no pen and
    // the current fill.
    if (chars == 0) {
        if (cb_.rectangle) {
            penColor_ = -1;
            Style();
            if (!dry_) cb_.rectangle(x1, y1, x2, y2);
            penColor_ = g_textColor;
        }
        StyleWith(g_textColor);
        return;
    }
    StyleWith(g_textColor);
    std::string text;
    if (wide) {
        std::u16string units;
        // Characters are gathered as UTF-16 units and converted to one byte each, so the length
        // passed on below counts bytes of the converted text.
        for (std::uint32_t i = 0; i < chars; ++i) units.push_back(static_cast<char16_t>(r.U16(offString + 2 * i)));
        text = ToAnsi(units);
    } else {
        for (std::uint32_t i = 0; i < chars; ++i) text.push_back(static_cast<char>(r.U8(offString + i)));
    }
    if (dry_) return;
    // Text is placed by the middle of its box: edges at 10 and 30 give 20.
    const double cx = (x1 + x2) * 0.5;
    const double cy = (y1 + y2) * 0.5;
    const int length = static_cast<int>(text.size());
    // text2 also receives the font; the plain text callback is used only when text2 is not set.
    if (cb_.text2)
        cb_.text2(cx, cy, length, text.c_str(), face_.c_str(), size_, italic_, bold_, underline_, symbol_);
    else if (cb_.text)
        cb_.text(cx, cy, length, text.c_str());
}

void Walker::Font(const RecordView& r)
{
    Object font;
    font.kind = Object::Font;
    const std::int32_t height = r.I32(12);
    const std::int32_t weight = r.I32(28);
    const std::uint8_t italic = r.U8(32);
    const std::uint8_t underline = r.U8(33);
    const std::uint8_t charset = r.U8(35);
    std::u16string face;
    // The face name has room for 32 UTF-16 units and need not be terminated when it fills them
    // all.
    for (int i = 0; i < 32; ++i) {
        const std::uint16_t c = r.U16(40 + 2 * i);
        if (c == 0) break;
        face.push_back(static_cast<char16_t>(c));
    }
    font.face = ToAnsi(face);
    std::string lower;
    for (char c : font.face) lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    // The face is kept only for character sets 0, 1, 2 and 255. Other sets, an empty name and
    // Helvetica in any mix of case become Arial.
    if (font.face.empty() || (charset > 2 && charset != 255) || lower == "helvetica") font.face = "Arial";
    // A positive height is used as it is and 0 gives the default of 11. A negative one is enlarged
    // by 1.3 and cut: -12 gives 15.6 and so 15. Negating it as a double keeps the smallest int
    // from overflowing.
    if (height > 0) font.size = height;
    else if (height == 0) font.size = 11;
    else font.size = Truncate(-static_cast<double>(height) * 1.3);
    font.bold = weight > 400;
    font.italic = italic != 0;
    font.underline = underline != 0;
    font.symbol = charset >= 2 && charset != 255;
    // An index that is already in use gets the new object in place of the old one.
    objects_[r.U32(8)] = font;
}

void Walker::Select(std::uint32_t handle)
{
    if (handle & kStock) {
        switch (handle & ~kStock) {
        case draw::WHITE_BRUSH: fillColor_ = 0xFFFFFF; break;
        case draw::LTGRAY_BRUSH:
        case draw::GRAY_BRUSH:
        case draw::DKGRAY_BRUSH:
            // The greys are read from the platform's own stock brushes, so they match what it
            // draws itself.
            fillColor_ = static_cast<int>(draw::GetStockObject(static_cast<int>(handle & ~kStock))->brush.color);
            break;
        case draw::BLACK_BRUSH: fillColor_ = 0; break;
        case draw::NULL_BRUSH: fillColor_ = -1; break;
        case draw::WHITE_PEN:
            penColor_ = 0xFFFFFF;
            penWidth_ = 1;
            break;
        case draw::BLACK_PEN:
            penColor_ = 0;
            penWidth_ = 1;
            break;
        case draw::NULL_PEN:
            penColor_ = -1;
            penWidth_ = 0;
            break;
        // Other stock objects, such as fonts, change nothing, though the unchanged style is still
        // announced below.
        default: break;
        }
        Style();
        return;
    }
    // Created objects take effect when they are selected.
    auto it = objects_.find(handle);
    // An unknown or deleted handle is ignored and the current state stays; it does not make the
    // file damaged.
    if (it == objects_.end()) return;
    const Object& o = it->second;
    switch (o.kind) {
    case Object::Pen:
        penStyle_ = o.penStyle;
        penWidth_ = o.penWidth;
        penColor_ = o.penColor;
        Style();
        break;
    case Object::Brush:
        fillColor_ = o.fillColor;
        Style();
        break;
    // No style call here: the font reaches the front end only as arguments of text2.
    case Object::Font:
        face_ = o.face;
        size_ = o.size;
        italic_ = o.italic;
        bold_ = o.bold;
        underline_ = o.underline;
        symbol_ = o.symbol;
        break;
    }
}

bool Walker::Record(const RecordView& r, std::string& error)
{
    const std::uint32_t type = r.Type();
    const bool small = type >= EMR_POLYBEZIER16 && type <= EMR_POLYLINETO16;
    switch (type) {
    case EMR_POLYBEZIER:
    case EMR_POLYBEZIER16:
    case EMR_POLYLINE:
    case EMR_POLYLINE16:
        // Open lines and curves have no interior. The fill stays off afterwards until a brush is
        // selected or a background colour is set.
        fillColor_ = -1;
        Style();
        if (!Points(r, small, error)) return false;
        // A single point makes no line; such a record is accepted but draws nothing.
        if (xs_.size() >= 2 && !dry_) {
            PolylineBlock target = (type == EMR_POLYLINE || type == EMR_POLYLINE16) ? cb_.polyline : cb_.bezier;
            if (target) target(xs_.data(), ys_.data(), static_cast<int>(xs_.size()));
        }
        break;
    case EMR_POLYGON:
    case EMR_POLYGON16:
        if (!Points(r, small, error)) return false;
        if (xs_.size() >= 2) {
            // Closed by the first point again.
            xs_.push_back(xs_.front());
            ys_.push_back(ys_.front());
            if (!dry_ && cb_.polyline) cb_.polyline(xs_.data(), ys_.data(), static_cast<int>(xs_.size()));
        }
        break;
    case EMR_POLYBEZIERTO:
    case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO:
    case EMR_POLYLINETO16:
        fillColor_ = -1;
        Style();
        if (!Points(r, small, error)) return false;
        if (!xs_.empty()) {
            // These records continue from the current position, so it goes in front, already
            // mapped like the points. Two points in the record give three to draw, and the last
            // becomes the new position.
            xs_.insert(xs_.begin(), posX_);
            ys_.insert(ys_.begin(), posY_);
            posX_ = xs_.back();
            posY_ = ys_.back();
            PolylineBlock target = (type == EMR_POLYLINETO || type == EMR_POLYLINETO16) ? cb_.polyline : cb_.bezier;
            if (!dry_ && target) target(xs_.data(), ys_.data(), static_cast<int>(xs_.size()));
        }
        break;
    case EMR_SETWINDOWORGEX:
        // Stored in output units because X subtracts it after scaling: an origin of 100 at a scale
        // of 0.5 gives 50, and x = 100 then maps to 0.
        ox_ = Truncate(r.I32(8) * sx_);
        oy_ = Truncate(r.I32(12) * sy_);
        break;
    case EMR_SETTEXTCOLOR:
        // Global on purpose of the state's lifetime: it carries over into the next conversion. The
        // mask keeps the 24 colour bits and drops the top byte.
        g_textColor = static_cast<int>(r.U32(8) & 0xFFFFFF);
        StyleWith(g_textColor);
        break;
    case EMR_SETBKCOLOR:
        fillColor_ = static_cast<int>(r.U32(8) & 0xFFFFFF);
        Style();
        break;
    case EMR_MOVETOEX:
        posX_ = X(r.I32(8));
        posY_ = Y(r.I32(12));
        break;
    case EMR_SETWORLDTRANSFORM: {
        // The transform replaces the previous one: it applies to the
        // mapping as it was before the first transform, and both scales
        // come from that mapping's values.
        if (!savedSet_) {
            saved_ = Map();
            savedSet_ = true;
        }
        const double m11 = r.F32(8), m12 = r.F32(12), m21 = r.F32(16), m22 = r.F32(20);
        const double dx = r.F32(24), dy = r.F32(28);
        // Each scale combines one column of the matrix with the saved scales. With m11 = 2, m21 =
        // 0 and a saved x scale of 0.5 the result is 1; a second identical record gives 1 again,
        // not 2.
        const double sx = m11 * saved_.scaleX + m21 * saved_.scaleY;
        const double sy = m12 * saved_.scaleX + m22 * saved_.scaleY;
        // The floats come from the file and may be NaN or infinite; the mapping then stays as it
        // was.
        if (!std::isfinite(sx) || !std::isfinite(sy)) break;
        sx_ = sx;
        sy_ = sy;
        // Summed in double: an origin near the int range's end and a large
        // offset saturate instead of overflowing.
        ox_ = Truncate(saved_.offsetX + static_cast<double>(Truncate(dx * sx_)));
        oy_ = Truncate(saved_.offsetY + static_cast<double>(Truncate(dy * sy_)));
        break;
    }
    case EMR_MODIFYWORLDTRANSFORM:
        // Mode 1 resets to the identity, which here means the mapping saved before the first
        // transform. Clearing the flag makes the next transform save afresh. The other modes have
        // no effect.
        if (r.U32(32) == 1 && savedSet_) {
            sx_ = saved_.scaleX;
            sy_ = saved_.scaleY;
            ox_ = saved_.offsetX;
            oy_ = saved_.offsetY;
            savedSet_ = false;
        }
        break;
    case EMR_SELECTOBJECT: Select(r.U32(8)); break;
    case EMR_CREATEPEN: {
        Object pen;
        pen.kind = Object::Pen;
        pen.penStyle = static_cast<int>(r.U32(12));
        // Scaled by the horizontal scale and rounded up from a fraction of about 0.6: 3 x 0.5
        // gives 1.5 + 0.4 and so 1, while 3 x 0.6 gives 1.8 + 0.4 and so 2.
        pen.penWidth = Truncate(std::floor(r.I32(16) * sx_ + 0.4));
        pen.penColor = pen.penStyle == draw::PS_NULL ? -1 : static_cast<int>(r.U32(24) & 0xFFFFFF);
        objects_[r.U32(8)] = pen;
        break;
    }
    case EMR_CREATEBRUSHINDIRECT: {
        Object brush;
        brush.kind = Object::Brush;
        brush.fillColor = r.U32(12) == draw::BS_HOLLOW ? -1 : static_cast<int>(r.U32(16) & 0xFFFFFF);
        objects_[r.U32(8)] = brush;
        break;
    }
    // Select copies an object's values, so deleting the selected pen, brush or font leaves the
    // current style as it is.
    case EMR_DELETEOBJECT: objects_.erase(r.U32(8)); break;
    case EMR_ELLIPSE:
    case EMR_RECTANGLE: {
        // Read before the dry walk leaves, so that a record too short for its box is found during
        // the check.
        const double l = X(r.I32(8)), t = Y(r.I32(12)), rr = X(r.I32(16)), b = Y(r.I32(20));
        if (dry_) break;
        if (type == EMR_ELLIPSE && cb_.ellipse) cb_.ellipse(l, t, rr, b);
        if (type == EMR_RECTANGLE && cb_.rectangle) cb_.rectangle(l, t, rr, b);
        break;
    }
    case EMR_ARC: {
        // 64-bit, because the sum of two edges and the distance to the centre can both exceed a
        // 32-bit int.
        const std::int64_t l = r.I32(8), t = r.I32(12), rr = r.I32(16), b = r.I32(20);
        const std::int64_t cx = (l + rr) / 2;
        const std::int64_t cy = (t + b) / 2;
        // The angle from the centre to the start point in whole degrees, in the record's own
        // coordinates. For a box from 0, 0 to 100, 100 and a start at 50, 100 it is atan2(50, 0),
        // which gives 90.
        const double start = Truncate(std::atan2(static_cast<double>(r.I32(28) - cy),
                                                 static_cast<double>(r.I32(24) - cx)) * kDegreesPerRadian);
        const double end = Truncate(std::atan2(static_cast<double>(r.I32(36) - cy),
                                               static_cast<double>(r.I32(32) - cx)) * kDegreesPerRadian);
        if (!dry_ && cb_.arc) cb_.arc(X(l), Y(t), X(rr), Y(b), start, end);
        break;
    }
    case EMR_LINETO: {
        const double x = X(r.I32(8)), y = Y(r.I32(12));
        if (!dry_ && cb_.line) cb_.line(posX_, posY_, x, y);
        posX_ = x;
        posY_ = y;
        break;
    }
    case EMR_STRETCHBLT: {
        const double l = X(r.I32(8)), t = Y(r.I32(12)), rr = X(r.I32(16)), b = Y(r.I32(20));
        const int pen = penColor_;
        // The bitmap is not drawn; its bounds become a rectangle in the current fill without an
        // outline. The pen is put back and announced again so that later shapes keep it.
        penColor_ = -1;
        Style();
        if (!dry_ && cb_.rectangle) cb_.rectangle(l, t, rr, b);
        penColor_ = pen;
        Style();
        break;
    }
    case EMR_EXTCREATEFONTINDIRECTW:
        // The logical font (92 bytes) must be there.
        if (!r.Has(12, 92, 1)) {
            error = "a font record is too short";
            return false;
        }
        Font(r);
        break;
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW: {
        const std::uint32_t chars = r.U32(44);
        const std::uint32_t offString = r.U32(48);
        const std::size_t unit = type == EMR_EXTTEXTOUTW ? 2 : 1;
        // The fixed part of 76 bytes must be there, and an offset below 8 would point into the
        // record's type and size. With no characters the offset is not used and so not checked.
        if (!r.Has(76, 0, 1) || (chars > 0 && (offString < 8 || !r.Has(offString, chars, unit)))) {
            error = "a text record's characters lie outside it";
            return false;
        }
        Text(r, type == EMR_EXTTEXTOUTW);
        break;
    }
    default: break;  // headers, clipping, palettes, paths, regions, ...
    }
    // Reads past the record's end are noted by the record view and tested once here. In the
    // drawing walk a callback may already have run by now, which is why the dry walk goes first.
    if (r.Failed()) {
        error = "a record of type " + std::to_string(type) + " is too short for its contents";
        return false;
    }
    return true;
}

}  // namespace

// One set for the whole process. Each Walker keeps a reference to it, so a change made by the
// caller applies from the next call on.
Callbacks& TheCallbacks()
{
    static Callbacks callbacks;
    return callbacks;
}

Mapping LastMapping() { return g_lastMapping; }

// Gives exactly one byte per UTF-16 unit, so lengths agree. Units without a counterpart become
// '?', and a surrogate pair becomes two of them.
std::string ToAnsi(std::u16string_view text)
{
    // Windows-1252 between 0x80 and 0x9F; the rest of its upper half is
    // Latin-1.
    static const char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                       0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        char mapped = '?';
        // The position in the table is the byte's distance from 0x80: 0x20AC is entry 0 and
        // becomes 0x80. Zero entries are bytes without a character and are passed over.
        for (int i = 0; i < 32; ++i)
            if (kHigh[i] && kHigh[i] == c) mapped = static_cast<char>(0x80 + i);
        out.push_back(mapped);
    }
    return out;
}

// Returns 1 when the whole file was drawn and 0 otherwise. A bad header or a damaged record is
// also reported in a message box; a null name is shown as the clipboard.
int ConvertEnhancedMetafile(std::string_view bytes, const char* name)
{
    const std::string shown = name ? name : "from the clipboard";
    char message[16384];
    EmfHeader header;
    std::string error;
    if (!ReadEmfHeader(bytes, header, error)) {
        std::snprintf(message, sizeof message, "Could not read header of metafile %s", shown.c_str());
        platform::MessageBox(message, "error", platform::MB_ICONWARNING);
        return 0;
    }
    // First the whole file is checked without calling anything, so a
    // damaged file draws nothing.
    Walker check(true);
    check.Start(header);
    // The check runs through the colour records too and changes the global. Putting it back lets
    // the drawing walk begin with the same colour, and a refused file leaves no trace in it.
    const int textColor = g_textColor;
    bool ok = WalkEmfRecords(bytes, [&](const RecordView& r) { return check.Record(r, error); }, error);
    g_textColor = textColor;
    if (!ok || !error.empty()) {
        std::snprintf(message, sizeof message, "The metafile %s is damaged: %s", shown.c_str(), error.c_str());
        platform::MessageBox(message, "error", platform::MB_ICONWARNING);
        return 0;
    }
    // A new Walker, because the first one ends with the position, objects and mapping of the
    // file's last record.
    Walker walker(false);
    walker.Start(header);
    // Taken before the first record, so it is the mapping from the header alone, without later
    // origins or transforms.
    g_lastMapping = walker.Map();
    ok = WalkEmfRecords(bytes, [&](const RecordView& r) { return walker.Record(r, error); }, error);
    return ok && error.empty() ? 1 : 0;
}

}  // namespace metafile

/*
 * Turns a LOGFONT and a text into a pango layout, and measures texts with it. MakeLayout is the
 * common path: the face name is mapped to a family, the height is converted to an em size in
 * pixels, and the text is made valid UTF-8 if needed. MeasureText and CharacterAdvances build such
 * a layout on a throwaway 1 x 1 surface, so their numbers come from the same settings as any other
 * layout made here. The cell-to-em ratios needed for positive heights are kept in a cache shared
 * by all threads and guarded by a mutex.
 */
#include "platform/draw/text.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

namespace draw {

// Compares the whole name and ignores case. A face that is not in the table is returned unchanged
// and left to fontconfig.
std::string MappedFamily(const std::string& face)
{
    static const struct {
        const char* face;
        const char* family;
    } kMap[] = {
        {"Arial", "Liberation Sans"},          {"Helvetica", "Liberation Sans"},
        {"MS Sans Serif", "Liberation Sans"},  {"System", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"}, {"Times", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},    {"Courier", "Liberation Mono"},
    };
    if (face.empty()) return "Liberation Sans";
    for (const auto& entry : kMap)
        if (strcasecmp(face.c_str(), entry.face) == 0) return entry.family;
    return face;
}

// Asks fontconfig which installed family it would really use, which can differ from the mapped
// name if that font is missing. Returns an empty string when nothing matches.
std::string ResolveFontFamily(const std::string& face)
{
    const std::string family = MappedFamily(face);
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(""));
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Both substitution steps have to run before FcFontMatch, which expects a completed pattern.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string chosen;
    FcChar8* name = nullptr;
    // The name points into the match, so it is copied before the pattern is destroyed.
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch)
        chosen = reinterpret_cast<const char*>(name);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return chosen;
}

namespace {

// The caller owns the returned description and must free it.
PangoFontDescription* Describe(const LOGFONT& font, double pixelSize)
{
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, MappedFamily(font.lfFaceName).c_str());
    // A weight of 0 means no preference and becomes 400, the normal weight. Other values pass
    // straight through, as both scales use 400 for normal and 700 for bold.
    pango_font_description_set_weight(desc, static_cast<PangoWeight>(font.lfWeight > 0 ? font.lfWeight : 400));
    pango_font_description_set_style(desc, font.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_font_description_set_absolute_size(desc, pixelSize * PANGO_SCALE);
    return desc;
}

void ConfigureContext(PangoContext* context)
{
    cairo_font_options_t* options = cairo_font_options_create();
    // Without hinting, widths are not snapped to whole pixels and grow evenly with the font size.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
}

// Cell height (ascent + descent) per em of a family, measured once.
double CellPerEm(const LOGFONT& font)
{
    static std::mutex mutex;
    static std::map<std::string, double> cache;
    const std::string family = MappedFamily(font.lfFaceName);
    // The lock is held during the measurement too, so two threads cannot measure the same family
    // at once.
    std::lock_guard lock(mutex);
    auto it = cache.find(family);
    if (it != cache.end()) return it->second;
    PangoFontMap* map = pango_cairo_font_map_new();
    PangoContext* context = pango_font_map_create_context(map);
    ConfigureContext(context);
    LOGFONT probe = font;
    // The cache key is the family alone, so weight and slant are fixed here. Otherwise the stored
    // ratio would depend on which variant was asked for first.
    probe.lfWeight = 400;
    probe.lfItalic = 0;
    // Measuring at 1000 pixels keeps rounding small compared with the result.
    PangoFontDescription* desc = Describe(probe, 1000.0);
    PangoFontMetrics* metrics = pango_context_get_metrics(context, desc, nullptr);
    // Used when pango gives no usable metrics. It is cached like a measured value, so the family
    // is not tried again.
    double ratio = 1.15;
    if (metrics) {
        const double cell = pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics);
        // Metrics come in pango units: a cell of 1150 pixels at this size gives a ratio of 1.15.
        if (cell > 0) ratio = cell / PANGO_SCALE / 1000.0;
        pango_font_metrics_unref(metrics);
    }
    pango_font_description_free(desc);
    g_object_unref(context);
    g_object_unref(map);
    cache.emplace(family, ratio);
    return ratio;
}

}  // namespace

double FontPixelSize(const LOGFONT& font, double deviceHeight)
{
    // Zero, infinity and NaN all fall back to an em of 12 pixels, so the result stays finite and
    // above zero.
    if (!std::isfinite(deviceHeight) || deviceHeight == 0) deviceHeight = -12;
    const double h = std::min(std::fabs(deviceHeight), 100000.0);
    // A negative height is the em size itself, a positive one the cell height: with a ratio of
    // 1.15, -20 gives 20 and 23 also gives 20.
    return deviceHeight < 0 ? h : h / CellPerEm(font);
}

// The caller owns the returned layout and releases it with g_object_unref.
PangoLayout* MakeLayout(cairo_t* cr, const LOGFONT& font, double deviceHeight, const std::string& text)
{
    PangoLayout* layout = pango_cairo_create_layout(cr);
    ConfigureContext(pango_layout_get_context(layout));
    pango_layout_context_changed(layout);
    PangoFontDescription* desc = Describe(font, FontPixelSize(font, deviceHeight));
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    PangoAttrList* attrs = pango_attr_list_new();
    // The list takes ownership of the attribute, so it is not freed separately.
    if (font.lfUnderline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (font.lfStrikeOut) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
    // Line breaks in the text do not start new lines, so the layout keeps to one paragraph.
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    // Texts come from files and callers; pango takes only valid UTF-8.
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    } else {
        // Invalid bytes are replaced by U+FFFD, which can make the text longer. The layout keeps
        // its own copy, so this one is freed at once.
        gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
        pango_layout_set_text(layout, valid, -1);
        g_free(valid);
    }
    return layout;
}

// The distance in pixels from the top of the layout down to its first baseline.
double LayoutBaseline(PangoLayout* layout)
{
    return static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE;
}

Size MeasureText(const LOGFONT& font, double deviceHeight, const std::string& text)
{
    // Nothing is drawn on this surface; it exists because a layout needs a cairo context.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = MakeLayout(cr, font, deviceHeight, text);
    int width = 0;
    int height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return Size{width, height};
}

// Returns one entry per UTF-16 unit, each the distance between two rounded character edges.
// Rounding errors therefore do not add up: edges at 10.4 and 20.8 round to 10 and 21 and give
// advances of 10 and 11. An empty text gives an empty list.
std::vector<int> CharacterAdvances(const LOGFONT& font, double deviceHeight, const std::string& text)
{
    std::vector<int> advances;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = MakeLayout(cr, font, deviceHeight, text);
    // The layout holds the text made valid; positions are taken from it.
    const char* laid = pango_layout_get_text(layout);
    // The length is taken from the layout's text, because replaced bytes can make it differ from
    // the size of the argument.
    const int length = static_cast<int>(std::strlen(laid));
    int previous = 0;
    for (int index = 0; index < length;) {
        // The next character's first byte (glib's macro for it reads a
        // table, which the library's lazily opened imports cannot reach).
        int nextIndex = index + 1;
        while (nextIndex < length && (static_cast<unsigned char>(laid[nextIndex]) & 0xC0) == 0x80) ++nextIndex;
        PangoRectangle pos;
        pango_layout_index_to_pos(layout, nextIndex < length ? nextIndex : index, &pos);
        // A character ends where the next one starts. The last has no successor, so its own
        // position plus width is used.
        const int edge = nextIndex < length ? PANGO_PIXELS(pos.x) : PANGO_PIXELS(pos.x + pos.width);
        // An edge can lie left of the previous one, for instance in right-to-left text; the
        // advance is then 0 instead of negative.
        advances.push_back(std::max(edge - previous, 0));
        // A character above 0xFFFF takes two UTF-16 units. The first carries the whole width and
        // the second 0, so indexes stay in step with UTF-16 text.
        if (g_utf8_get_char(laid + index) > 0xFFFF) advances.push_back(0);
        previous = edge;
        index = nextIndex;
    }
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return advances;
}

}  // namespace draw

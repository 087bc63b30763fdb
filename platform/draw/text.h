#pragma once
// Text through pango and fontconfig. Face names of the classic fonts map
// onto the metric-compatible Liberation fonts, so extents are the same on
// every machine: "Arial" and "Helvetica" -> Liberation Sans, "Times New
// Roman" -> Liberation Serif, "Courier New" -> Liberation Mono.

#include <string>
#include <vector>

#include "platform/draw/export.h"
#include "platform/draw/gdi.h"

typedef struct _cairo cairo_t;
typedef struct _PangoLayout PangoLayout;

namespace draw {

// The family asked of fontconfig for a face name (empty: Liberation Sans).
KVX_DRAW_API std::string MappedFamily(const std::string& face);
// The family fontconfig actually chooses for a face name.
KVX_DRAW_API std::string ResolveFontFamily(const std::string& face);
// The em size in device pixels of a logical font whose height has been
// scaled to device units (negative: character height; positive: cell height).
KVX_DRAW_API double FontPixelSize(const LOGFONT& font, double deviceHeight);
// Width and height of a text (UTF-8) in device pixels.
KVX_DRAW_API Size MeasureText(const LOGFONT& font, double deviceHeight, const std::string& text);

// The advance of every UTF-16 unit of a text (UTF-8) in device pixels, as
// the metafile's text records carry them (0 for the second half of a pair).
KVX_DRAW_API std::vector<int> CharacterAdvances(const LOGFONT& font, double deviceHeight, const std::string& text);

// Library-internal: a layout of the text in the font on a cairo context,
// with hinting of metrics off so sizes do not depend on the target. The
// caller unrefs it.
PangoLayout* MakeLayout(cairo_t* cr, const LOGFONT& font, double deviceHeight, const std::string& text);
// The distance from the top of the layout to its baseline, in pixels.
double LayoutBaseline(PangoLayout* layout);

}  // namespace draw

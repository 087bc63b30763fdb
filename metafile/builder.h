#pragma once
// The metafile builder: walks an enhanced metafile and replays it through
// the front end's drawing callbacks, with coordinates scaled into the front
// end's units and a small drawing state (position, pen, brush, colours,
// font).

#ifdef __cplusplus
#include <string>
#include <string_view>
#endif

#include "metafile/export.h"

#ifdef __cplusplus
extern "C" {
#endif
typedef void (*RectangleBlock)(double left, double top, double right, double bottom);
typedef void (*EllipseBlock)(double left, double top, double right, double bottom);
typedef void (*ArcBlock)(double left, double top, double right, double bottom, double startAngle, double endAngle);
typedef void (*LineBlock)(double x1, double y1, double x2, double y2);
typedef void (*PolylineBlock)(double* x, double* y, int count);
typedef void (*BezierBlock)(double* x, double* y, int count);
typedef void (*DrawStyleBlock)(int penStyle, int penWidth, int penColor, int fillColor);
typedef void (*TextBlock)(double x, double y, int length, const char* text);
typedef void (*TextBlock2)(double x, double y, int length, const char* text, const char* face, int size, int italic,
                           int bold, int underline, int symbol);
#ifdef __cplusplus
}  // extern "C"

namespace metafile {

struct Callbacks {
    RectangleBlock rectangle = nullptr;
    EllipseBlock ellipse = nullptr;
    ArcBlock arc = nullptr;
    LineBlock line = nullptr;
    PolylineBlock polyline = nullptr;
    BezierBlock bezier = nullptr;
    DrawStyleBlock style = nullptr;
    TextBlock text = nullptr;
    TextBlock2 text2 = nullptr;
};

// The process-wide callback slots (empty when the library loads).
KVX_METAFILE_API Callbacks& TheCallbacks();

// Converts a metafile's bytes; name is the file's name for messages, or
// null for the clipboard's metafile. Nonzero on success; failures show a
// message box (caption "error") and call no callback at all.
KVX_METAFILE_API int ConvertEnhancedMetafile(std::string_view bytes, const char* name);

// The mapping of the last conversion (for tests): x' = x * scaleX - offsetX.
struct Mapping {
    double scaleX = 1.0;
    double scaleY = 1.0;
    int offsetX = 0;
    int offsetY = 0;
};
KVX_METAFILE_API Mapping LastMapping();

// UTF-16 text in the front end's 8-bit character set (Windows-1252);
// characters outside it become '?'.
KVX_METAFILE_API std::string ToAnsi(std::u16string_view text);

}  // namespace metafile

#endif  // __cplusplus

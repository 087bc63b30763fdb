#pragma once
// The metafile builder's exported functions (C calling convention).

#include "metafile/builder.h"

#ifdef __cplusplus
extern "C" {
#endif
KVX_METAFILE_API RectangleBlock SetRectangleBlock(RectangleBlock block);
KVX_METAFILE_API EllipseBlock SetEllipseBlock(EllipseBlock block);
KVX_METAFILE_API ArcBlock SetArcBlock(ArcBlock block);
KVX_METAFILE_API LineBlock SetLineBlock(LineBlock block);
KVX_METAFILE_API PolylineBlock SetPolylineBlock(PolylineBlock block);
KVX_METAFILE_API BezierBlock SetBezierBlock(BezierBlock block);
KVX_METAFILE_API DrawStyleBlock SetDrawStyleBlock(DrawStyleBlock block);
KVX_METAFILE_API TextBlock SetTextBlock(TextBlock block);
KVX_METAFILE_API TextBlock2 SetTextBlock2(TextBlock2 block);
// Converts the clipboard's enhanced metafile; nonzero on success.
KVX_METAFILE_API int MakeMetaFile(void);
// Asks for a file and converts it; 0 when cancelled or failed.
KVX_METAFILE_API int MakeMetaFileFromFile(void);
KVX_METAFILE_API int HasMetaFileOnClipboard(void);
// Asks for a file and saves the clipboard's metafile there; 1 when saved.
KVX_METAFILE_API int CopyMetaFileFromClipboard(void);
// The chosen path (the library's buffer, valid until the next dialog) or
// null on cancel. Fields of the filter are separated by "|"; the caller's
// text is not changed.
KVX_METAFILE_API char* FileOpenDialog(const char* title, const char* folder, const char* file, const char* filter);
KVX_METAFILE_API char* FileSaveDialog(const char* title, const char* folder, const char* file, const char* filter);
#ifdef __cplusplus
}  // extern "C"
#endif

#pragma once
// A 2-D plot leaving the screen: printed on one page (a PDF), saved as an
// enhanced or an old-style metafile, copied to the clipboard as an
// enhanced metafile; and any window's client area copied as a bitmap.
//
// The vector outputs record the plot drawn at the window's client size and
// write the records out. Printing marks its recording as printing, so the
// background is white; files and the clipboard keep the plot's own
// background (the printer rendition of frame and ticks holds for all of
// them, see plotdevice.h).

#include <string>

#include "platform/draw/dc.h"
#include "simulator/export.h"

class Plot;

// The client rectangle in 0.01 mm on the reference device, grown by 10
// units on every side (integer arithmetic, products before division).
KVX_SIMULATOR_CLASS draw::Rect MetafileFrame(const draw::Rect& client, int horzSizeMm, int vertSizeMm, int horzRes,
                                             int vertRes);
// Where a frame of w x h (0.01 mm) goes on the page: at physical size when
// it fits, else shrunk to the page keeping its aspect, at the top left.
KVX_SIMULATOR_CLASS draw::Rect PrintTargetRect(long long w, long long h, int horzSizeMm, int vertSizeMm, int horzRes,
                                               int vertRes);
// The enhanced metafile of the plot drawn at the client size (its own
// rectangle restored); empty when it cannot be written.
KVX_SIMULATOR_CLASS std::string PlotEnhancedMetafile(Plot& plot, const draw::Rect& client,
                                                     const draw::DeviceContext& reference);
// The old-style metafile: the plot at its own rectangle, the window
// origin 10 pixels outside the client area.
KVX_SIMULATOR_CLASS std::string PlotOldStyleMetafile(Plot& plot, const draw::Rect& client,
                                                     const draw::DeviceContext& reference);

KVX_SIMULATOR_API void PlotPrintFromWindowHandle(int plot, platform::HWND window);
KVX_SIMULATOR_API void PlotDrawMetaFileWithName(int plot, draw::DeviceContext* dc, const char* fileName);
KVX_SIMULATOR_API void PlotDrawMetaFileWithNameFromWindowHandle(int plot, platform::HWND window,
                                                                const char* fileName);
KVX_SIMULATOR_API void PlotDrawOldStyleMetaFileWithName(int plot, draw::DeviceContext* dc, const char* fileName);
KVX_SIMULATOR_API void PlotDrawOldStyleMetaFileWithNameFromWindowHandle(int plot, platform::HWND window,
                                                                        const char* fileName);
KVX_SIMULATOR_API void PlotCopyToClipboard(int plot, draw::DeviceContext* dc);
KVX_SIMULATOR_API void PlotCopyToClipboardFromWindowHandle(int plot, platform::HWND window);
KVX_SIMULATOR_API void CopyContentsOfWindowToClipBoard(platform::HWND window);

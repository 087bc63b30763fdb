#pragma once
// How plots treat the device they draw on. Printers and metafiles (and a
// context the print path marks as printing) get the printer rendition:
// plain frame, tick shapes instead of stamped pixel cells and short
// polyline pieces. Only a context marked as printing is filled white.

#include "platform/draw/dc.h"

inline bool PrinterRendition(const draw::DeviceContext& dc)
{
    return dc.IsPrinting() || dc.Kind() == draw::DeviceKind::Printer || dc.Kind() == draw::DeviceKind::Metafile;
}

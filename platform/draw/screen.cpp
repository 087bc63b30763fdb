/*
 * Derives the fixed virtual screen's measures from its pixels and resolution, and serves system
 * colours from constant defaults with overrides on top. The overrides are atomics, so they can be
 * read and changed from several threads without a lock.
 */
#include "platform/draw/screen.h"

#include <atomic>
#include <cmath>

namespace draw {

namespace {

// The defaults are listed in index order, so a colour added after COLOR_INFOBK needs this count
// and the table extended together.
constexpr int kSysColorCount = COLOR_INFOBK + 1;

// The classic (pre-theme) scheme.
constexpr COLORREF kDefaultSysColors[kSysColorCount] = {
    RGB(192, 192, 192), RGB(0, 128, 128),   RGB(0, 0, 128),     RGB(128, 128, 128), RGB(192, 192, 192),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
    RGB(192, 192, 192), RGB(192, 192, 192), RGB(128, 128, 128), RGB(0, 0, 128),     RGB(255, 255, 255),
    RGB(192, 192, 192), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(192, 192, 192),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(223, 223, 223), RGB(0, 0, 0),       RGB(255, 255, 225),
};

std::atomic<COLORREF> g_sysColors[kSysColorCount];
std::atomic<bool> g_overridden[kSysColorCount];

}  // namespace

DeviceMetrics MetricsFor(int widthPixels, int heightPixels, int dpi)
{
    DeviceMetrics m;
    m.widthPixels = widthPixels;
    m.heightPixels = heightPixels;
    m.dpiX = m.dpiY = dpi;
    // Rounded to whole millimetres: 1080 pixels at 96 dpi are 285.75, so 286. The dpi must not be
    // 0.
    m.widthMm = static_cast<int>(std::lround(widthPixels * 25.4 / dpi));
    m.heightMm = static_cast<int>(std::lround(heightPixels * 25.4 / dpi));
    return m;
}

DeviceMetrics ScreenMetrics() { return MetricsFor(1920, 1080, 96); }

double ScreenPixelsPerMmX()
{
    const DeviceMetrics m = ScreenMetrics();
    // 1920 / 508 is about 3.780 while the vertical 1080 / 286 is about 3.776, because the
    // millimetres are rounded.
    return static_cast<double>(m.widthPixels) / m.widthMm;
}

double ScreenPixelsPerMmY()
{
    const DeviceMetrics m = ScreenMetrics();
    return static_cast<double>(m.heightPixels) / m.heightMm;
}

COLORREF GetSysColor(int index)
{
    if (index < 0 || index >= kSysColorCount) return 0;
    return g_overridden[index] ? g_sysColors[index].load() : kDefaultSysColors[index];
}

void SetSysColorOverride(int index, COLORREF color)
{
    if (index < 0 || index >= kSysColorCount) return;
    g_sysColors[index] = color & 0xFFFFFFu;
    // Set after the colour, so a reader that sees the flag also finds the new colour.
    g_overridden[index] = true;
}

void ResetSysColors()
{
    for (auto& flag : g_overridden) flag = false;
}

}  // namespace draw

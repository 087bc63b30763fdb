/*
 * Keeps one table from numeric handles to shared pictures. Creating, looking up and destroying all
 * take the table's mutex, so they may be called from several threads at once.
 */
#include "platform/draw/icons.h"

#include <map>
#include <mutex>

#include "platform/draw/rasterimage.h"

namespace draw {

namespace {

struct IconTable {
    std::mutex lock;
    std::map<HICON, std::shared_ptr<const RasterImage>> icons;
    HICON next = 1;  // handles are never reused
};

IconTable& Icons()
{
    static IconTable table;
    return table;
}

}  // namespace

HICON CreateIconFromImage(std::shared_ptr<const RasterImage> picture)
{
    if (!picture) return 0;
    auto& table = Icons();
    std::lock_guard<std::mutex> guard(table.lock);
    const HICON handle = table.next++;
    table.icons.emplace(handle, std::move(picture));
    return handle;
}

std::shared_ptr<const RasterImage> GetIconImage(HICON icon)
{
    auto& table = Icons();
    std::lock_guard<std::mutex> guard(table.lock);
    const auto found = table.icons.find(icon);
    // The caller gets its own share, so a picture in use outlives a DestroyIcon that runs after
    // the lock is released.
    return found == table.icons.end() ? nullptr : found->second;
}

bool DestroyIcon(HICON icon)
{
    auto& table = Icons();
    std::lock_guard<std::mutex> guard(table.lock);
    return table.icons.erase(icon) == 1;
}

}  // namespace draw

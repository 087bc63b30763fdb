/*
 * Turns a file's size and modification time into the short texts shown in a row of the pack
 * dialog.
 */
#include "simulator/packing/packtexts.h"

#include <cstdio>

#include "platform/cnumbers.h"

std::string PackedSizeText(std::int64_t bytes)
{
    if (bytes <= 0) return "0KB";
    if (bytes < 1024) return "1KB";
    char text[64];
    if (bytes >= (std::int64_t{1} << 30)) {
        platform::FormatC(text, sizeof text, "%.2gGB", static_cast<double>(bytes) / static_cast<double>(1 << 30));
        return text;
    }
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(bytes / 1024));
    const std::string digits = text;
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever a multiple of three digits is still to come: 1029120 bytes give
        // "1005", where three digits remain at i = 1, so the text is "1,005KB".
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped + "KB";
}

std::string PackedTimeText(const PackedTime& time)
{
    const int hour = time.hour > 12 ? time.hour - 12 : time.hour;
    char text[80];
    std::snprintf(text, sizeof text, "%d/%d/%02d %d:%02d %s", time.month + 1, time.day,
                  (1980 + time.yearsSince1980) % 100, hour, time.minute, time.hour < 12 ? "AM" : "PM");
    return text;
}

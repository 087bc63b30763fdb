#pragma once
// The size and time texts of the pack dialog's rows.

#include <cstdint>
#include <string>

// 0 "0KB", below 1024 "1KB", from 2^30 on "%.2gGB", else whole kilobytes
// with commas between groups of three digits ("1,005KB").
std::string PackedSizeText(std::int64_t bytes);

// A file's modification time as the tuple of the dialog's items.
struct PackedTime {
    int second = 0, minute = 0, hour = 0, day = 0;
    int month = 0;          // 0-11
    int yearsSince1980 = 0;
};

// "month/day/yy h:mm AM|PM" on a 12-hour clock ("%d/%d/%02d %d:%02d %s").
std::string PackedTimeText(const PackedTime& time);

#pragma once
// Test user libraries append one line per call to the file named by
// $KVX_USERDLL_LOG, so that the log outlives unloading.

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

inline void TestLog(const char* format, ...)
{
    const char* path = std::getenv("KVX_USERDLL_LOG");
    if (!path) return;
    std::FILE* file = std::fopen(path, "a");
    if (!file) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(file, format, args);
    va_end(args);
    std::fputc('\n', file);
    std::fclose(file);
}

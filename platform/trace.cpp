/*
 * Hands each trace line to the installed sink or, when there is none, to stderr if KORVEX_TRACE is
 * set and not empty. The sink is shared by all threads under one mutex, and Trace calls a copy of
 * it.
 */
#include "platform/trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/cnumbers.h"

namespace platform {

namespace {

std::mutex sinkMutex;
TraceSink installedSink;

}  // namespace

void Trace(const char* text)
{
    if (!text) text = "";
    TraceSink sink;
    {
        std::lock_guard<std::mutex> lock(sinkMutex);
        sink = installedSink;
    }
    // The sink runs outside the lock, so that it may trace itself.
    if (sink) {
        sink(text);
        return;
    }
    const char* enabled = std::getenv("KORVEX_TRACE");
    if (!enabled || !*enabled) return;
    // A newline is added just when the text lacks one; an empty text thus prints an empty line.
    std::size_t length = std::strlen(text);
    bool newline = length > 0 && text[length - 1] == '\n';
    std::fprintf(stderr, newline ? "%s" : "%s\n", text);
}

void TraceFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = VStringFormatC(format ? format : "", args);
    va_end(args);
    Trace(text.c_str());
}

TraceSink SetTraceSink(TraceSink sink)
{
    std::lock_guard<std::mutex> lock(sinkMutex);
    TraceSink previous = std::move(installedSink);
    installedSink = std::move(sink);
    return previous;
}

}  // namespace platform

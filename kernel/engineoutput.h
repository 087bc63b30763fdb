#pragma once
// The engine's three process-wide outputs: plain messages, warnings and
// errors. Every Simulator of the process shares them. Until a function is
// set, each text is shown in a topmost message box.

#include <string>
#include <vector>

#include "kernel/export.h"

namespace kernel {

using OutputFunction = void (*)(const char*);

void MessageOutput(const char* text);
void WarningOutput(const char* text);
void ErrorOutput(const char* text);

// Null restores the message box.
void SetMessageOutput(OutputFunction function);
void SetWarningOutput(OutputFunction function);
void SetErrorOutput(OutputFunction function);

// Inside a catch block: passes the caught error to the error output, a
// thrown text or a standard exception's text as it stands, running out of
// memory as "Out of memory" and anything else as "Exception Raised: Unknown
// exception".
void ReportCaughtException();

// While one lives, the error texts of its thread are kept in it instead of
// going to the error output (a reader that says where they stand posts
// them itself); captures nest, the innermost one keeps the texts.
class KVX_KERNEL_API ScopedErrorCapture {
public:
    ScopedErrorCapture();
    ~ScopedErrorCapture();
    ScopedErrorCapture(const ScopedErrorCapture&) = delete;
    ScopedErrorCapture& operator=(const ScopedErrorCapture&) = delete;
    const std::vector<std::string>& Texts() const { return texts; }

private:
    friend void ErrorOutput(const char* text);
    ScopedErrorCapture* outer;
    std::vector<std::string> texts;
};

}  // namespace kernel

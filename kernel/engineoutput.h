#pragma once
// The engine's three process-wide outputs: plain messages, warnings and
// errors. Every Simulator of the process shares them. Until a function is
// set, each text is shown in a topmost message box.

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

}  // namespace kernel

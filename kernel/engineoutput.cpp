/*
 * Sends each text through a replaceable function pointer; errors alone first look for a capture on
 * the calling thread. Live captures form a stack linked through outer, with the thread-local
 * pointer at the innermost.
 */
#include "kernel/engineoutput.h"

#include <string>

#include "exportguard.h"
#include "platform/messagebox.h"

namespace kernel {
namespace {

void DefaultMessage(const char* text)
{
    platform::MessageBox(text, "Simulator Message", platform::MB_OK | platform::MB_TOPMOST);
}

void DefaultWarning(const char* text)
{
    platform::MessageBox(text, "Simulator Warning Message",
                         platform::MB_OK | platform::MB_ICONWARNING | platform::MB_TOPMOST);
}

void DefaultError(const char* text)
{
    platform::MessageBox(text, "Simulator Error Message",
                         platform::MB_OK | platform::MB_ICONERROR | platform::MB_TOPMOST);
}

// Unguarded: the outputs are set once, before any engine runs.
OutputFunction messageOutput = DefaultMessage;
OutputFunction warningOutput = DefaultWarning;
OutputFunction errorOutput = DefaultError;

thread_local ScopedErrorCapture* capture = nullptr;

}  // namespace

void MessageOutput(const char* text) { messageOutput(text); }
void WarningOutput(const char* text) { warningOutput(text); }
void ErrorOutput(const char* text)
{
    // A null text is kept as an empty string, since std::string cannot be built from null.
    if (capture)
        capture->texts.emplace_back(text ? text : "");
    else
        errorOutput(text);
}

// Captures must end in reverse order on the thread that made them: with A then B alive, ending B
// makes A current again, and ending A restores null.
ScopedErrorCapture::ScopedErrorCapture() : outer(capture) { capture = this; }
ScopedErrorCapture::~ScopedErrorCapture() { capture = outer; }

void SetMessageOutput(OutputFunction function) { messageOutput = function ? function : DefaultMessage; }
void SetWarningOutput(OutputFunction function) { warningOutput = function ? function : DefaultWarning; }
void SetErrorOutput(OutputFunction function) { errorOutput = function ? function : DefaultError; }

// Going through ErrorOutput lets a live capture keep this text too.
void ReportCaughtException() { ErrorOutput(kvx::CaughtExceptionText().c_str()); }

}  // namespace kernel

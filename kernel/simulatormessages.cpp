// The Simulator's messages: its three outputs are the engine's
// process-wide ones (engineoutput.h); an array of texts is joined first.

#include <string>

#include "kernel/engineoutput.h"
#include "kernel/simulator.h"
#include "matrix.h"

namespace {

// Joins the texts of a null-terminated array, each followed by CR LF. Empty
// when the array is null or its first text is null or empty.
std::string JoinLines(const char* const* texts)
{
    std::string joined;
    if (!texts || !texts[0] || !texts[0][0]) return joined;
    for (const char* const* t = texts; *t; ++t) {
        joined += *t;
        joined += "\r\n";
    }
    return joined;
}

}  // namespace

void Simulator::ShowMessage(const char* text) { kernel::MessageOutput(text); }

void Simulator::ShowMessage(const char* const* texts)
{
    std::string joined = JoinLines(texts);
    if (!joined.empty()) kernel::MessageOutput(joined.c_str());
}

void Simulator::ShowWarningMessage(const char* text) { kernel::WarningOutput(text); }

void Simulator::ShowWarningMessage(const char* const* texts)
{
    std::string joined = JoinLines(texts);
    if (!joined.empty()) kernel::WarningOutput(joined.c_str());
}

void Simulator::ShowErrorMessage(const char* text) { kernel::ErrorOutput(text); }

void Simulator::ShowErrorMessage(const char* const* texts)
{
    std::string joined = JoinLines(texts);
    if (!joined.empty()) kernel::ErrorOutput(joined.c_str());
}

void Simulator::SetMessageFunction(MessageFunction function) { kernel::SetMessageOutput(function); }

void Simulator::SetWarningMessageFunction(MessageFunction function) { kernel::SetWarningOutput(function); }

void Simulator::SetErrorMessageFunction(MessageFunction function)
{
    kernel::SetErrorOutput(function);
    CMatrix::SetErrorMessageFunction(function);
}

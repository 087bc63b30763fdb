#pragma once
// The link's state and rules behind its exports: the engine (opened on first
// use and reused until the library unloads), the start count of its users,
// and the checked transfers between the caller's row-major arrays and the
// engine's column-major matrices.
//
// Rules that make outside data safe: names pasted into engine commands are
// identifiers; a read writes only when the engine's matrix fits the room the
// caller gives in *rows x *cols; a missing variable or a failed evaluation
// gives 0.

#include <memory>
#include <mutex>

#include "matlink/engine.h"

namespace matlink {

// The most elements one transfer moves (128 MiB of doubles).
constexpr long long kMaxElements = 1LL << 24;
// Request's output buffer, including the terminating zero.
constexpr int kOutputBufferSize = 65536;

class EngineLink {
public:
    explicit EngineLink(EngineOpener opener) : opener(opener) {}

    // Null arguments take "matlabArgs" of the profile section "tools\simulator".
    int Start(const char* arguments);
    int Stop();
    int StartCount();
    int SendMatrix(const char* name, const double* values, int rows, int cols);
    int GetMatrix(const char* name, double* values, int* rows, int* cols);
    int GetRowsColumns(const char* name, int* rows, int* cols);
    int SendABCD(const char* name, const double* a, const double* b, const double* c, const double* d, int rows,
                 int cols);
    int GetABCD(const char* name, double* a, double* b, double* c, double* d, int* rows, int* cols);
    int Execute(const char* command);
    // The engine's printed output (its error text after a failure), or null
    // when no engine can be started or the command is null. Valid until the
    // next evaluation through this link; *ok tells whether it succeeded.
    const char* Request(const char* command, int* ok = nullptr);

private:
    int StartLocked(const char* arguments);
    bool EnsureEngine();
    bool Put(const char* name, const double* values, int rows, int cols);
    bool Fetch(const char* name, EngineMatrix& matrix);
    bool Evaluate(const std::string& command);

    std::mutex mutex;
    EngineOpener opener;
    std::unique_ptr<Engine> engine;
    bool attached = false;
    int startCount = 0;
    // Once Request has handed the buffer out, every evaluation prints into it.
    bool outputRegistered = false;
    char output[kOutputBufferSize] = {};
};

// The link of this library, with the engine it was built for.
EngineLink& TheLink();

}  // namespace matlink

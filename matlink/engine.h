#pragma once
// The engine behind the link: a workspace of named real matrices and a
// command evaluator. Two back ends: GNU Octave run as a child process, and an
// in-memory workspace for tests.

#include <memory>
#include <string>
#include <vector>

namespace matlink {

// A real matrix in the engine's column-major order.
struct EngineMatrix {
    int rows = 0;
    int cols = 0;
    std::vector<double> values;
};

class Engine {
public:
    virtual ~Engine() = default;
    // False once the engine can no longer be used (its process ended).
    virtual bool Alive() = 0;
    virtual bool Put(const std::string& name, const EngineMatrix& matrix) = 0;
    // False when there is no such variable or it is no real 2-D matrix.
    virtual bool Get(const std::string& name, EngineMatrix& matrix) = 0;
    // Evaluates a command; output receives what the engine printed, with the
    // engine's error text on failure.
    virtual bool Evaluate(const std::string& command, std::string& output) = 0;
};

// Opens an engine with the start arguments (blank-separated; null or empty
// for none); null when none can be started.
using EngineOpener = std::unique_ptr<Engine> (*)(const char* arguments);

std::unique_ptr<Engine> OpenOctaveEngine(const char* arguments);
std::unique_ptr<Engine> OpenFakeEngine(const char* arguments);

// A name that may be pasted into an engine command: a letter, then letters,
// digits or '_', at most 63 characters.
bool IsEngineIdentifier(const char* name);

}  // namespace matlink

#pragma once
// Test controls of the in-memory engine (see fakeengine.cpp).

#include <string>

#include "matlink/engine.h"

namespace matlink {

struct FakeEngineSettings {
    bool failStart = false;  // opening an engine fails, and open ones end
    int opened = 0;          // engines opened since the last reset
    std::string log;         // "open <arguments>", "put <name>", "get <name>", "eval <command>", one a line
};

FakeEngineSettings& FakeSettings();
// Empties the workspace and the settings.
void ResetFakeEngine();
// Puts a matrix into the workspace without going through a link.
void PutFakeMatrix(const std::string& name, const EngineMatrix& matrix);

}  // namespace matlink

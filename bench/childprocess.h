#pragma once
// Runs a program to its end for a benchmark: its wall time and the CPU time
// it used (user and system), which a loaded machine disturbs far less.

#include <string>
#include <vector>

struct ProgramCost {
    double wallMs = 0.0;
    double cpuMs = 0.0;
    int exitCode = -1;
};

// Standard output and error go to /dev/null.
ProgramCost RunProgram(const std::vector<std::string>& argv);

// Writes a generated model and its experiment into dir (see models/README.md);
// the path of the model file, empty on failure.
std::string GenerateModel(const std::string& dir, const std::string& kind, int n, const std::string& options = "");

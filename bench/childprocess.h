#pragma once
// Runs a program to its end for a benchmark: its wall time and the CPU time
// it used (user and system, all threads), which a loaded machine disturbs
// far less.

#include <map>
#include <string>
#include <vector>

struct ProgramCost {
    double wallMs = 0.0;
    double cpuMs = 0.0;
    int exitCode = -1;
    // The peak resident memory.
    double peakBytes = 0.0;
    // The CPU time the program had used when its standard error first held
    // each of the texts watched for (absent: never seen).
    std::map<std::string, double> seenAtCpuMs;
    // The wall time from the start at the same moments.
    std::map<std::string, double> seenAtWallMs;
};

// Standard output goes to /dev/null, and so does standard error unless
// texts are watched for in it while the program runs.
ProgramCost RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& watched = {});

// Writes a generated model and its experiment into dir (see models/README.md);
// the path of the model file, empty on failure.
std::string GenerateModel(const std::string& dir, const std::string& kind, int n, const std::string& options = "");

#pragma once
// The driver's command line: what it asks for, or what is wrong with which
// argument.

#include <string>
#include <vector>

#include "tools/korvex/sharedfiles.h"

struct DriverOptions {
    enum class Action { Run, WriteExperiment, Help, Version, Error };
    Action action = Action::Error;
    // For Help: the command whose help was asked for ("" for the general one).
    std::string command;
    // For Error: what is wrong, naming the argument.
    std::string error;

    std::string modelFile;
    std::string method;
    std::string csvFile;
    // The CSV goes to standard output: "-", no --csv, or a name of the file
    // standard output leads to.
    bool csvToStandardOutput = false;
    std::string plotFile;
    bool plotToStandardOutput = false;
    std::vector<std::string> plotVariables;
    std::string experimentFile;
    std::string writeFile;
    int plotWidth = 640, plotHeight = 480;
    bool havePlotSize = false;
    double start = 0.0, finish = 10.0, step = 0.01;
    bool haveStep = false, haveStart = false, haveFinish = false;
    bool quiet = false;
    bool warp = false;
};

DriverOptions ParseDriverOptions(int argc, char** argv);

// The files the command line names: the inputs, then the outputs, then
// the standard streams the driver writes (standard output only when the
// CSV goes there).
std::vector<DriverFile> DriverFiles(const DriverOptions& options);

// The usage lines, each ending in a line break.
extern const char* const kDriverUsage;
// The help lines of the options the parser adds beyond the run settings.
extern const char* const kDriverMoreOptionsHelp;

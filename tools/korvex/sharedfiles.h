#pragma once
// Whether two of the driver's files are one: an output written over an
// input, or over another output, loses one of them. Names are compared by
// the file they lead to (device and inode of the file, or of its folder
// with the name in it for a file still to be made; links followed), not by
// spelling.

#include <string>
#include <vector>

struct DriverFile {
    std::string what;  // "--csv", "the model file", ...
    std::string file;
    bool output = false;
    std::string mayReplace;  // the `what` of an input this output may be written over
};

// What is wrong when an output leads to the same file as an input or
// another output (the first such pair); empty when none does.
std::string SharedFileError(const std::vector<DriverFile>& files);

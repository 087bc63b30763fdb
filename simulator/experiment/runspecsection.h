#pragma once
// The "Run Specifications" section of an experiment: the simulator's key
// lines, one block per integration method of the simulator that the file
// version knows, and the position of the current method among the blocks.

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class IntegrationMethod;

// Methods of the simulator (table order) whose minimum version is not above
// the version; nothing for a bad handle.
void CollectMethodsForVersion(int sim, std::vector<IntegrationMethod*>& list, double version);
// The section body from the simulator lines to the position line; 0 for a
// bad handle.
int WriteRunSpecifications(int sim, std::ostream& out, double version);
// Reads the body (the stream just after the header line); 1 on success.
// Blocks of methods the simulator lacks are read into throw-away methods so
// that the rest of the section is still found.
int ReadRunSpecifications(int sim, std::istream& in);
// The method-table handle of the simulator's method of that experiment
// name, or -1.
int FindMethodByExperimentName(int sim, const char* name);
// A new method of the class of that experiment name, bound to no
// simulator; null for an unknown name.
std::unique_ptr<IntegrationMethod> CreateMethodFromExperimentName(const char* name);
// The description lines of the run settings.
void DescribeRunSpecifications(int sim, std::vector<std::string>& lines);

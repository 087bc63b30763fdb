#pragma once
// The "Run Specifications" section of an experiment: the simulator's key
// lines, one block per integration method of the simulator that the file
// version knows, and the position of the current method among the blocks.

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class IntegrationMethod;
class Simulator;

// Each takes the simulator itself; the overloads by handle resolve it first.

// Methods of the simulator (table order) whose minimum version is not above
// the version; nothing without a simulator.
void CollectMethodsForVersion(const Simulator* simulator, std::vector<IntegrationMethod*>& list, double version);
void CollectMethodsForVersion(int sim, std::vector<IntegrationMethod*>& list, double version);
// The section body from the simulator lines to the position line; 0
// without a simulator.
int WriteRunSpecifications(Simulator* simulator, std::ostream& out, double version);
int WriteRunSpecifications(int sim, std::ostream& out, double version);
// Reads the body (the stream just after the header line); 1 on success, 0
// after logging why (an unknown method name among them). Blocks of methods
// the simulator lacks are read into throw-away methods so that the rest of
// the section is still found.
int ReadRunSpecifications(Simulator* simulator, std::istream& in);
int ReadRunSpecifications(int sim, std::istream& in);
// The method-table handle of the simulator's method of that experiment
// name, or -1.
int FindMethodByExperimentName(const Simulator* simulator, const char* name);
int FindMethodByExperimentName(int sim, const char* name);
// A new method of the class of that experiment name, bound to no
// simulator; null for an unknown name.
std::unique_ptr<IntegrationMethod> CreateMethodFromExperimentName(const char* name);
// The description lines of the run settings.
void DescribeRunSpecifications(Simulator* simulator, std::vector<std::string>& lines);
void DescribeRunSpecifications(int sim, std::vector<std::string>& lines);

#pragma once
// The run-specification file of the 2.x generation (.r): the method by its
// number, start and finish time, then the method's own lines and the output
// interval ("#Tcomint").

#include <functional>
#include <string>
#include <vector>

class IntegrationMethod;
class Simulator;

// Reads the file into the simulator, choosing the method among the list by
// its display name; the chosen method's position in the list, or -1 when
// the file cannot be read, names an unknown method number or the list
// lacks that method. stopped, when given, is asked every few thousand lines
// of the method's own: true ends the reading there.
int ReadOldRunSpecsFile(const std::string& file, Simulator* simulator, const std::vector<IntegrationMethod*>& list,
                        const std::function<bool()>& stopped = {});

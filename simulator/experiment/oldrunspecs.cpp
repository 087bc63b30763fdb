// The older run-specification file.

#include "simulator/experiment/oldrunspecs.h"

#include <locale>
#include <sstream>

#include "kernel/methods/integrationmethod.h"
#include "kernel/simulator.h"
#include "simulator/experiment/experimentfile.h"

namespace {

// The display names of the method numbers 0 to 5.
const char* const kOldMethodNames[] = {"Euler",
                                       "Adams-Bashforth 2",
                                       "Runge-Kutta 4",
                                       "Backward Differentiation Formula (BDF)",
                                       "Runge-Kutta-Fehlberg",
                                       "Vode Adams"};

}  // namespace

int ReadOldRunSpecsFile(const std::string& file, Simulator* simulator, const std::vector<IntegrationMethod*>& list,
                        const std::function<bool()>& stopped)
{
    if (!simulator) return -1;
    std::string contents;
    if (ReadExperimentInput(file, contents) != 1) return -1;
    std::istringstream in(std::move(contents));
    in.imbue(std::locale::classic());
    std::string word;
    for (int i = 0; i < 5; ++i) in >> word;
    int number = -1;
    if (!(in >> number) || number < 0 || number > 5) {
        simulator->ShowWarningMessage("Unknown integration method in run specs file");
        return -1;
    }
    int chosen = -1;
    for (std::size_t i = 0; i < list.size() && chosen < 0; ++i)
        if (list[i] && list[i]->GetName() == kOldMethodNames[number]) chosen = static_cast<int>(i);
    if (chosen < 0) simulator->ShowWarningMessage("Unknown integration method in run specs file");
    double start = 0.0, finish = 0.0;
    if (!(in >> word >> word >> start >> word >> word >> finish)) return -1;
    simulator->startTime = start;
    simulator->finishTime = finish;
    std::string line;
    std::getline(in, line);
    for (long read = 0; std::getline(in, line); ++read) {
        if (read % 4096 == 4095 && stopped && stopped()) break;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) break;
        if (chosen >= 0) list[chosen]->ReadOldVersionString(line.c_str());
        std::istringstream fields(line);
        fields.imbue(std::locale::classic());
        std::string key;
        int after = 0;
        double interval = 0.0;
        if (fields >> key && key == "#Tcomint" && fields >> after >> interval) {
            simulator->outputAfterEach = after;
            simulator->outputAfterEachTime = interval;
        }
    }
    return chosen;
}

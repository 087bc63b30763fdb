// The older multiple-run file.

#include "simulator/experiment/oldmultirunfile.h"

#include <locale>
#include <memory>
#include <sstream>

#include "simulator/experiment/experimentfile.h"
#include "simulator/model/model.h"
#include "simulator/multirun/multiplerun.h"
#include "simulator/multirun/multirunparameter.h"
#include "simulator/multirun/multirunsettings.h"

int ReadOldMultipleRunFile(Model& model, const std::string& file)
{
    CMultipleRun* run = model.GetMultipleRun();
    if (!run || !run->settings) return 0;
    CMultipleRunSettings& settings = *run->settings;
    settings.Minimize = 1;
    std::string contents;
    const int read = ReadExperimentInput(file, contents);
    if (read != 1) return read == 0 ? 1 : 0;
    std::istringstream in(std::move(contents));
    in.imbue(std::locale::classic());
    std::string word;
    for (int i = 0; i < 4; ++i) in >> word;
    int steps = 0, copy = 0;
    long count = 0;
    // Settings an experiment could not hold again are refused.
    if (!(in >> steps >> copy >> word >> count) || count < 0 || steps < 0 || copy < 0 || copy > 1) return 0;
    settings.Steps = steps;
    settings.CopyFromStates = copy;
    settings.parameters.clear();
    // Each entry looks its parameter up among all of the model's: a load
    // asked to stop ends at the next one.
    for (long i = 0; i < count && !model.LoadStopAsked(); ++i) {
        std::string name, spacing;
        int unused1 = 0, unused2 = 0;
        double minimum = 0.0, maximum = 0.0;
        if (!(in >> name >> unused1 >> unused2 >> minimum >> maximum >> spacing)) return 0;
        int row = 0, column = 0;
        if (Variable* v = model.FindParameter(name, row, column, 1)) {
            auto parameter = std::make_unique<CMultipleRunParameter>(v, name, row, column);
            parameter->SetRange(minimum, maximum);
            parameter->SetLinear(spacing == "linear");
            settings.parameters.push_back(std::move(parameter));
        }
    }
    int a = 0, b = 0, c = 0;
    if (!(in >> a)) return 1;  // no result part
    std::string result;
    if (!(in >> b >> c >> result)) return 0;
    settings.SetResultVariable(result);
    double tolerance = 0.0;
    int type = 0, method = 0;
    if (in >> tolerance) settings.Tolerance = tolerance;
    if (in >> type) settings.runType = type == 1 ? 1 : type == 2 ? 3 : 0;
    if (in >> method) settings.optimizationMethod = method >= 1 && method <= 7 ? method : 0;
    return 1;
}

/*
 * Ties the settings of a multiple run to the model's variables: names are kept, and pointers with
 * row and column are looked up from them through the host. Setting a name binds at once,
 * BindVariables repeats the lookup, and the cell getters work out the element's address anew at
 * each call.
 */
#include "simulator/multirun/multirunsettings.h"

#include "simulator/model/variable.h"
#include "simulator/multirun/multirunhost.h"

// Indexed by MultipleRunType, so the order must follow that enum: "MonteCarlo" at 3 is
// MonteCarloRunType.
const char* const kRunTypeKeywords[RunTypeCount] = {
    "MultipleRun", "Optimization",   "CurveFit", "MonteCarlo", "DLL", "Sensitivity", "SingleParameterTolerance",
    "MultipleParameterTolerance", "Allocation", "ToleranceMonteCarlo", "ToleranceVarianceAnalysis"};

const char* const kMethodKeywords[kMethodCount] = {
    "BroydonFletcherGoldfarbShanno", "DavidsonFletcherPowell", "PolackRibiere", "NewtonRaphson",
    "ContinuousDescent",             "SteepestDescent",        "LineClimber",   "PerpendicularSearch"};

int KeywordIndex(const char* const* table, int count, const std::string& word)
{
    for (int i = 0; i < count; ++i)
        if (word == table[i]) return i;
    return -1;
}

CMultipleRunSettings& CMultipleRunSettings::operator=(const CMultipleRunSettings& o)
{
    if (this == &o) return *this;
    // Binding writes to the source despite its const, so that the pointers copied next are fresh.
    const_cast<CMultipleRunSettings&>(o).BindVariables();
    MultipleRunSettingsValues::operator=(o);
    return *this;
}

static Variable* Bind(MultipleRunHost* host, const std::string& name, int& row, int& column)
{
    row = column = 0;
    if (!host || name.empty()) return nullptr;
    Variable* v = host->FindVariable(name, row, column);
    // ElementOf checks only the upper bounds, so negative indices must end here.
    if (row < 0) row = 0;
    if (column < 0) column = 0;
    return v;
}

void CMultipleRunSettings::SetResultVariable(const std::string& name)
{
    resultVariableName = name;
    resultVariable = Bind(host, name, resultRow, resultColumn);
}

void CMultipleRunSettings::SetCompareVariable(const std::string& name)
{
    compareVariableName = name;
    compareVariable = Bind(host, name, compareRow, compareColumn);
}

void CMultipleRunSettings::BindVariables()
{
    resultVariable = Bind(host, resultVariableName, resultRow, resultColumn);
    compareVariable = Bind(host, compareVariableName, compareRow, compareColumn);
    // Without a host the two variables above become null, while the parameters keep their binding.
    if (host)
        for (auto& p : parameters) p->BindVariable(*host);
}

void CMultipleRunSettings::ApplyNominalValues()
{
    for (auto& p : parameters) p->ApplyNominal();
}

static double* ElementOf(Variable* v, int row, int column)
{
    if (!v || !v->storage || row >= v->rows || column >= v->cols) return nullptr;
    // Elements lie row by row: row 1, column 2 of a 2 by 3 variable is at offset 1 * 3 + 2 = 5.
    return v->storage + static_cast<long>(row) * v->cols + column;
}

double* CMultipleRunSettings::ResultCell() const { return ElementOf(resultVariable, resultRow, resultColumn); }
double* CMultipleRunSettings::CompareCell() const { return ElementOf(compareVariable, compareRow, compareColumn); }

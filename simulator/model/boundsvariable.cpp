#include "simulator/model/boundsvariable.h"

#include "simulator/model/variable.h"

namespace {

std::vector<double> CopyOf(const double* values, const Variable& v)
{
    if (!values || v.rows <= 0 || v.cols <= 0) return {};
    return std::vector<double>(values, values + static_cast<std::size_t>(v.rows) * static_cast<std::size_t>(v.cols));
}

}  // namespace

TBoundsVariable::TBoundsVariable(const char* text, Variable* v, int alias, int first)
    : name(text ? text : ""), variable(v), isAlias(alias), firstOfSeveral(first)
{
    RefreshFromModel();
}

void TBoundsVariable::RefreshFromModel()
{
    if (!variable) return;
    thirdBounds = CopyOf(variable->thirdBounds, *variable);
    firstBounds = CopyOf(variable->bounds, *variable);
    secondBounds = CopyOf(variable->secondBounds, *variable);
    secondBoundsFlag = variable->secondBoundsFlag;
    firstBoundsFlag = variable->boundsFlag;
}

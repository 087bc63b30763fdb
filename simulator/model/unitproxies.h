#pragma once
// Display-unit proxies of recorded variables: a recorded variable whose
// model variable is shown in a display unit records the proxy's value
// (source cell × factor) instead of the cell itself, so recorded data and
// plots are in the display unit while the model computes in its own.

#include <memory>
#include <vector>

class Variable;

struct UnitProxy {
    Variable* variable = nullptr;
    const double* source = nullptr;
    double factor = 1.0;
    double value = 0.0;
};

class UnitProxies {
public:
    void Clear() { proxies.clear(); }
    // The cell to record for `source` of `variable`: a proxy's value when
    // the variable's display factor is not 1, else `source` itself.
    double* Bind(Variable* variable, double* source);
    // Every proxy recomputes its value (before each recording).
    void Refresh()
    {
        for (auto& p : proxies) p->value = *p->source * p->factor;
    }
    int GetCount() const { return static_cast<int>(proxies.size()); }
    // Drops the proxies of a variable that goes; the cells they gave to
    // recorded variables, which must no longer be read.
    std::vector<const double*> Forget(const Variable* variable);

private:
    // Each proxy on the heap: recorded variables keep its value's address.
    std::vector<std::unique_ptr<UnitProxy>> proxies;
};

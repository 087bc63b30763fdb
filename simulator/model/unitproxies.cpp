/*
 * Hands out heap cells that hold a source value times a display factor. The factor is copied when
 * the cell is bound, so a later change of the variable's factor does not reach it.
 */
#include "simulator/model/unitproxies.h"

#include "simulator/model/variable.h"

double* UnitProxies::Bind(Variable* variable, double* source)
{
    if (!variable || !source) return source;
    const double factor = variable->GetFactor();
    if (factor == 1.0) return source;
    auto p = std::make_unique<UnitProxy>();
    p->variable = variable;
    p->source = source;
    p->factor = factor;
    // Computed at once, so the cell is valid before the first Refresh.
    p->value = *source * factor;
    proxies.push_back(std::move(p));
    return &proxies.back()->value;
}

std::vector<const double*> UnitProxies::Forget(const Variable* variable)
{
    std::vector<const double*> cells;
    std::erase_if(proxies, [&](const std::unique_ptr<UnitProxy>& p) {
        if (p->variable != variable) return false;
        // Taken just before the proxy is freed: the caller may compare these addresses but not
        // read through them.
        cells.push_back(&p->value);
        return true;
    });
    return cells;
}

#include "simulator/model/nonfinitescan.h"

#include <cmath>

#include "simulator/model/variable.h"

void NonFiniteScan::AddVariables(const std::vector<Variable*>& list)
{
    for (const Variable* v : list) {
        if (!v || !v->storage || v->arithType != Variable::Real) continue;
        const long n = static_cast<long>(v->rows) * v->cols;
        if (n <= 0) continue;
        if (!ranges_.empty() && ranges_.back().cells + ranges_.back().count == v->storage)
            ranges_.back().count += n;
        else
            ranges_.push_back({v->storage, n});
    }
}

bool NonFiniteScan::Any() const
{
    for (const Range& r : ranges_) {
        // x - x is 0 for every finite x and NaN otherwise; summing without
        // a branch per cell keeps the loop short.
        double sum = 0.0;
        for (long i = 0; i < r.count; ++i) sum += r.cells[i] - r.cells[i];
        if (sum != 0.0) return true;
    }
    return false;
}

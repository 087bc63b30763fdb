#pragma once
// The cells of a model's real variables, gathered into contiguous ranges so
// that the run loop tests them for NaN and infinity in one pass each rather
// than variable by variable. It only says whether there is such a cell; the
// model names the variables when there is.

#include <vector>

class Variable;

class NonFiniteScan {
public:
    void Clear() { ranges_.clear(); }
    // The cells of the real variables of the list, as Variable::HasNonFiniteValue
    // reads them; adjacent cells join one range.
    void AddVariables(const std::vector<Variable*>& list);
    // True when a cell is NaN or infinite.
    bool Any() const;

private:
    struct Range {
        const double* cells;
        long count;
    };
    std::vector<Range> ranges_;
};

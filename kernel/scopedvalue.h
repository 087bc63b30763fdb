#pragma once
// A temporary change of a shared value: the value is set for the lifetime
// of the scope and put back when it ends, also when a model error is
// thrown through it, so no step size or finish time outlives its step.

#include <utility>

namespace kernel {

template <class T>
class ScopedValue {
public:
    ScopedValue(T& target, T value) : target(target), saved(std::move(target)) { this->target = std::move(value); }
    ~ScopedValue() { target = std::move(saved); }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& target;
    T saved;
};

}  // namespace kernel

#pragma once
// BoundObject: a library object a model is bound to (its simulator, its
// plot manager), resolved from its handle once, when the model is bound.
// Clearing the object through its export is refused while a model bound to
// it runs (simulator/model/runuse.h); otherwise the export tells the idle
// model, which lets go of it (Forget), so a model never reaches a deleted
// object. The pointer is atomic because that news comes from the front
// end's thread while the model's thread may read it.
//
// Call runs an operation on the object as the by-handle exports would:
// nothing (the neutral result) without one, and whatever the operation
// throws is written to the message log instead of escaping into the model
// thread.

#include <atomic>

#include "simulator/model/guardedexport.h"

template <typename T>
class BoundObject {
public:
    T* Get() const { return object_.load(std::memory_order_acquire); }
    void Set(T* object) { object_.store(object, std::memory_order_release); }
    void Forget() { Set(nullptr); }
    // Lets go only of that object (an older one may have been replaced).
    void Forget(const T* object)
    {
        T* expected = const_cast<T*>(object);
        object_.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
    }
    explicit operator bool() const { return Get() != nullptr; }

    template <typename Result, typename Operation>
    Result Call(Result neutral, Operation operation) const
    {
        T* object = Get();
        return object ? GuardedExport(neutral, [&]() -> Result { return operation(*object); }) : neutral;
    }

    template <typename Operation>
    void Call(Operation operation) const
    {
        if (T* object = Get()) GuardedExport([&] { operation(*object); });
    }

private:
    std::atomic<T*> object_{nullptr};
};

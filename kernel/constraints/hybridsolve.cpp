/*
 * Hands a residual function to hybrd1 through a thread-local pointer to a record on SolveHybrid's
 * stack, where the trampoline finds the function and leaves a caught exception.
 */
#include "kernel/constraints/hybridsolve.h"

#include <exception>

#include "kernel/minpackbinding.h"
#include "kernel/scopedvalue.h"

namespace {

struct HybridCall {
    kernel::HybridResidual function;
    void* context;
    std::exception_ptr error;
};

thread_local HybridCall* activeCall = nullptr;


extern "C" void HybridTrampoline(int*, double* x, double* fvec, int* iflag)
{
    HybridCall* call = activeCall;
    try {
        // Zero from the function makes hybrd1 quit and return this -1 as its info.
        if (!call || !call->function(call->context, x, fvec)) *iflag = -1;
    } catch (...) {
        if (call) call->error = std::current_exception();
        *iflag = -1;
    }
}

}  // namespace

int kernel::SolveHybrid(HybridResidual function, void* context, int n, double* x, double* residuals,
                        double tolerance, double* work, int workSize)
{
    HybridCall call{function, context, nullptr};
    int info = 0;
    {
        kernel::ScopedValue<HybridCall*> scope(activeCall, &call);
        hybrd1_(HybridTrampoline, &n, x, residuals, &tolerance, &info, work, &workSize);
    }
    // A kept error takes precedence over info, so the caller then gets no result code.
    if (call.error) std::rethrow_exception(call.error);
    return info;
}

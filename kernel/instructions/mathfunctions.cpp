// The elementary functions of the model language. Results are computed in
// extended precision (long double) and rounded once when stored. Functions
// with a restricted domain check their argument themselves, in the order
// given by their texts: the first failing check decides the message, and a
// NaN fails every check that needs a finite value or an ordered comparison.
//
// "ash" and "ach" use asinh and acosh rather than ln(q + sqrt(q*q +- 1)),
// which cancels to 0 for large negative q and overflows in q*q for huge q,
// so that valid arguments never stop a run. "exp" gives the largest finite
// double only where e^q really overflows and passes NaN on.

#include <cfloat>
#include <cmath>

#include "kernel/instruction.h"
#include "kernel/instructions/scalarrules.h"
#include "kernel/instructiontable.h"
#include "kernel/matherror.h"

namespace {

inline double Store(long double v) { return static_cast<double>(v); }

}  // namespace

#define KVX_FUNCTION_INSTRUCTION(name, body)                                              \
    class name : public Instruction {                                                     \
    public:                                                                               \
        name(int index, double* p, double* q, double* r) : Instruction(index, p, q, r) {} \
        int Execute() override                                                            \
        {                                                                                 \
            const double x = *q;                                                          \
            body;                                                                         \
            return index + 1;                                                             \
        }                                                                                 \
    };

// ---- Trigonometric ----

KVX_FUNCTION_INSTRUCTION(sinInstruction, *p = Store(sinl(x)))
KVX_FUNCTION_INSTRUCTION(cosInstruction, *p = Store(cosl(x)))
KVX_FUNCTION_INSTRUCTION(tanInstruction, *p = Store(tanl(x)))
KVX_FUNCTION_INSTRUCTION(asnInstruction, if (!(x >= -1.0 && x <= 1.0))
                             ThrowDomainError(p, "bad argument for arcsin function");
                         *p = Store(asinl(x)))
KVX_FUNCTION_INSTRUCTION(acsInstruction, if (!(x >= -1.0 && x <= 1.0))
                             ThrowDomainError(p, "bad argument for arccos function");
                         *p = Store(acosl(x)))
KVX_FUNCTION_INSTRUCTION(atnInstruction, *p = Store(atan2l(x, 1.0L)))
// The angle of the point (r, q).
KVX_FUNCTION_INSTRUCTION(at2Instruction, *p = Store(atan2l(x, *r)))

// ---- Hyperbolic (errors of the library become error texts) ----

KVX_FUNCTION_INSTRUCTION(snhInstruction, *p = kernel::CheckedSinh(x))
KVX_FUNCTION_INSTRUCTION(cshInstruction, *p = kernel::CheckedCosh(x))
KVX_FUNCTION_INSTRUCTION(tnhInstruction, *p = kernel::CheckedTanh(x))

// ---- Inverse hyperbolic ----

KVX_FUNCTION_INSTRUCTION(ashInstruction, if (!std::isfinite(x))
                             ThrowDomainError(p, "bad argument for log function in ash instruction");
                         *p = Store(asinhl(x)))
// q*q - 1 >= 0 means |q| >= 1; for q <= -1 the logarithm's argument
// q + sqrt(q*q - 1) is never positive.
KVX_FUNCTION_INSTRUCTION(achInstruction, if (!(std::isfinite(x) && std::fabs(x) >= 1.0))
                             ThrowDomainError(p, "bad argument for sqrt function in ach instruction");
                         if (x < 1.0) ThrowDomainError(p, "bad argument for log function in ach instruction");
                         *p = Store(acoshl(x)))
KVX_FUNCTION_INSTRUCTION(athInstruction, if (!(x >= -1.0 && x <= 1.0))
                             ThrowDomainError(p, "bad argument for arctan function");
                         if (x == 1.0) ThrowDomainError(p, "Division by zero in ath instruction");
                         if (x == -1.0) ThrowDomainError(p, "bad argument for log function in ath instruction");
                         *p = Store(atanhl(x)))

// ---- Exponentials ----

// Below -708 the result is flushed to 0.0; where e^q overflows the result
// is the largest finite double, never infinity.
KVX_FUNCTION_INSTRUCTION(expInstruction, if (x < -708.0) {
                             *p = 0.0;
                         } else {
                             long double v = expl(x);
                             *p = v > static_cast<long double>(DBL_MAX) ? DBL_MAX : Store(v);
                         })
KVX_FUNCTION_INSTRUCTION(ex2Instruction, *p = Store(exp2l(x)))
KVX_FUNCTION_INSTRUCTION(exxInstruction, *p = Store(powl(10.0L, x)))

// ---- Logarithms and the square root ----

KVX_FUNCTION_INSTRUCTION(logInstruction, if (!(x > 0.0 && std::isfinite(x)))
                             ThrowDomainError(p, "bad argument for log instruction");
                         *p = Store(logl(x)))
KVX_FUNCTION_INSTRUCTION(lg2Instruction, if (!(x > 0.0 && std::isfinite(x)))
                             ThrowDomainError(p, "bad argument for log2 instruction");
                         *p = Store(log2l(x)))
KVX_FUNCTION_INSTRUCTION(lgxInstruction, if (!(x > 0.0 && std::isfinite(x)))
                             ThrowDomainError(p, "bad argument for log10 instruction");
                         *p = Store(log10l(x)))
// -0.0 passes the check and gives -0.0.
class sqtInstruction : public Instruction {
public:
    sqtInstruction(int index, double* p, double* q, double* r) : Instruction(index, p, q, r) {}
    int Execute() override
    {
        if (scalar::BadSquareRootArgument(*q)) ThrowDomainError(p, "bad argument for sqrt instruction");
        *p = std::sqrt(*q);
        return index + 1;
    }
    warp::Operation Operation() const override { return warp::Operation::sqt; }
};

#undef KVX_FUNCTION_INSTRUCTION

const InstructionTableRow mathFunctionInstructionRows[] = {
    {"sin", MakeInstruction<sinInstruction>}, {"cos", MakeInstruction<cosInstruction>},
    {"tan", MakeInstruction<tanInstruction>}, {"asn", MakeInstruction<asnInstruction>},
    {"acs", MakeInstruction<acsInstruction>}, {"atn", MakeInstruction<atnInstruction>},
    {"at2", MakeInstruction<at2Instruction>}, {"snh", MakeInstruction<snhInstruction>},
    {"csh", MakeInstruction<cshInstruction>}, {"tnh", MakeInstruction<tnhInstruction>},
    {"ash", MakeInstruction<ashInstruction>}, {"ach", MakeInstruction<achInstruction>},
    {"ath", MakeInstruction<athInstruction>}, {"exp", MakeInstruction<expInstruction>},
    {"ex2", MakeInstruction<ex2Instruction>}, {"exx", MakeInstruction<exxInstruction>},
    {"log", MakeInstruction<logInstruction>}, {"lg2", MakeInstruction<lg2Instruction>},
    {"lgx", MakeInstruction<lgxInstruction>}, {"sqt", MakeInstruction<sqtInstruction>},
    {nullptr, nullptr},
};

// Matrix and vector instructions and the screw-theory helpers of 3D
// mechanics. Operands are matrix records (see matrixinstructions.h); a scalar
// operand of a matrix instruction is a 1 x 1 record, a scalar result or
// index a plain cell.
//
// Execution allocates nothing: inverses, determinants, powers and quotients
// work in storage sized when the instruction is created. Results that may
// share storage with an operand are computed into local or scratch storage
// first, so p may be one of the operands (R := R . R, in-place inverse).
// Products and sums run over k = 0, 1, ... so that results are reproducible.

#include "kernel/instructions/matrixinstructions.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <utility>

#include "kernel/instructions/fixedsizematrix.h"
#include "kernel/instructiontable.h"
#include "kernel/simulator.h"
#include "platform/cnumbers.h"
#include "platform/roundtripnumbers.h"

// ---- Shared pieces ----

namespace {

// A null operand reads as this 0 x 0 record without data, so shape tests and element loops meet an
// empty matrix and not a null record pointer.
const MatrixOperand emptyOperand = {nullptr, 0, 0};

// k-ascending product of a (rows x inner) and b (inner x columns) into out,
// which must not share storage with a or b.
void Product(const double* a, const double* b, double* out, int rows, int inner, int columns)
{
    // Matrices are stored row by row, so element (i, j) lies at i * columns + j. The widening to
    // size_t comes before each multiplication, because the product of two int sizes could
    // overflow. With inner = 0 the sums stay at 0.0 and out is filled with zeros.
    for (int i = 0; i < rows; ++i) {
        const double* ai = a + static_cast<std::size_t>(i) * inner;
        for (int j = 0; j < columns; ++j) {
            double sum = 0.0;
            // Row i of a is walked with step 1 and column j of b with step columns. For a 2 x 3 a
            // and a 3 x 4 b, out[1 * 4 + 2] sums ai[0] * b[2], ai[1] * b[6] and ai[2] * b[10].
            for (int k = 0; k < inner; ++k) sum += ai[k] * b[static_cast<std::size_t>(k) * columns + j];
            out[static_cast<std::size_t>(i) * columns + j] = sum;
        }
    }
}

void CopyElements(double* to, const double* from, std::size_t n)
{
    // An empty matrix may have a null data pointer, which memmove must not be given even for zero
    // bytes. memmove, unlike memcpy, also allows the two ranges to overlap, so callers may copy
    // between operands that share cells.
    if (n) std::memmove(to, from, n * sizeof(double));
}

// True when none of the n values is NaN or infinite. A matrix that is not
// is never decomposed: pivoting on such elements can turn them into
// plain numbers (the inverse of diag(inf, 1) would come out diag(0, 1)).
bool AllFinite(const double* v, std::size_t n)
{
    // The loop ends at the first bad element. An empty range counts as finite.
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// Doubles of scratch storage MatrixInvertInWorkspace needs for n x n.
std::size_t InverseWorkspaceSize(int n) { return 2 * static_cast<std::size_t>(n) * n + 3 * static_cast<std::size_t>(n); }

// Skew matrix of (x0, x1, x2) into a 3 x 3 block of out (row stride s).
void PutSkew(double* out, int s, const double x[3])
{
    // The block S satisfies S y = x cross y: (1, 2, 3) gives the rows (0, -3, 2), (3, 0, -1), (-2,
    // 1, 0). Exactly nine cells are written, so a stride of 4 or 6 places the block inside a
    // larger matrix and leaves the cells around it alone. x must not lie inside out, since it is
    // still read after the first writes.
    out[0] = 0.0;
    out[1] = -x[2];
    out[2] = x[1];
    out[s] = x[2];
    out[s + 1] = 0.0;
    out[s + 2] = -x[0];
    out[2 * s] = -x[1];
    out[2 * s + 1] = x[0];
    out[2 * s + 2] = 0.0;
}

}  // namespace

const MatrixOperand& OperandMatrix(const double* operand)
{
    // A matrix operand arrives as a double pointer that really addresses a MatrixOperand record.
    // Nothing here can tell such a pointer from that of a plain cell, so the caller must know
    // which kind the instruction's operand is. The record itself is returned, not a copy.
    return operand ? *reinterpret_cast<const MatrixOperand*>(operand) : emptyOperand;
}

bool SharesStorage(const MatrixOperand& a, const MatrixOperand& b)
{
    // Two half-open ranges overlap when each starts before the other ends. Nine elements from
    // position 100 and four from 108 share one cell; four from 109 share none. An operand without
    // elements or data shares nothing.
    const std::size_t na = a.Count(), nb = b.Count();
    if (!na || !nb || !a.data || !b.data) return false;
    // std::less orders pointers into unrelated arrays consistently, which the built-in < does not
    // promise.
    std::less<const double*> less;
    return less(a.data, b.data + nb) && less(b.data, a.data + na);
}

double* MatrixWorkspace::Get(std::size_t n)
{
    // A request for nothing still gets one cell, so a null result always means that the allocation
    // failed.
    if (n == 0) n = 1;
    // The block only grows, and a request that fits returns the same storage. That is why
    // constructors ask for the full size in advance: the same request in Execute then needs no
    // allocation. Growing drops the old contents and makes pointers from earlier calls invalid.
    if (n > size) {
        block.reset(new (std::nothrow) double[n]);
        // After a failure the size goes back to 0, so that the next call tries again instead of
        // returning a null block as if it were large enough.
        size = block ? n : 0;
    }
    return block.get();
}

void MatrixInstruction::CreationError(const char* text, bool fatal)
{
    // A fatal error clears ok, which the Execute methods that rely on the constructor's size
    // checks test first. A non-fatal one only reports, because those instructions compare the
    // sizes again at every execution.
    Simulator::ShowErrorMessage(text);
    if (fatal) ok = 0;
}

// ---- Shapes, copies and element access ----

class rowsInstruction : public MatrixInstruction {
public:
    using MatrixInstruction::MatrixInstruction;
    // p is a plain cell here; only q is a matrix record. The size is read from the record at each
    // execution.
    int Execute() override
    {
        *p = Q().rows;
        return index + 1;
    }
};

class columnsInstruction : public MatrixInstruction {
public:
    using MatrixInstruction::MatrixInstruction;
    int Execute() override
    {
        *p = Q().columns;
        return index + 1;
    }
};

class mmovInstruction : public MatrixInstruction {
public:
    mmovInstruction(int index, double* p, double* q, double* r, Simulator* simulator)
        : MatrixInstruction(index, p, q, r, simulator)
    {
        // A 1 x 1 source fits any destination, because it fills it, and an empty source is not
        // reported here either. Only a source of several elements must have p's shape already.
        if (Q().Count() > 1 && !P().SameShape(Q()))
            CreationError("Error during Initialization:\nMatrix sizes are not compatible in matrix move instruction",
                          false);
    }
    int Execute() override
    {
        const MatrixOperand &a = P(), &b = Q();
        // A scalar source is broadcast: q = 7 and a 2 x 3 p give six sevens. Its value is taken
        // before the loop, so writing p cannot change it even when q's cell lies inside p.
        if (b.IsScalar()) {
            const double v = b.data[0];
            for (std::size_t i = 0, n = a.Count(); i < n; ++i) a.data[i] = v;
        } else {
            // The shapes must agree, not just the element counts: a 2 x 3 matrix is not moved into
            // a 3 x 2 one.
            if (!a.SameShape(b))
                return Fail("Error during simulation:\nMatrix sizes are not compatible in move instructions");
            CopyElements(a.data, b.data, a.Count());
        }
        return index + 1;
    }
};

namespace {

// The zero-based position trunc(index - 0.9) of a one-based linear index
// into n elements (values slightly below or above a whole number select
// that element; 0 up to 1.9 the first), or -1 when it falls outside them.
// NaN, infinities and values beyond the int range fall outside: they are
// never wrapped onto an element.
std::ptrdiff_t LinearPosition(double index, std::size_t n)
{
    // Index 1 gives trunc(0.1) = 0 and 2.95 gives trunc(2.05) = 2, the third element, while 2.85
    // gives trunc(1.95) = 1, the second. Index 0 gives trunc(-0.9), a negative zero, which still
    // passes the test for >= 0.
    const double position = std::trunc(index - 0.9);
    // The negated form makes NaN fail, as its comparisons are false. The range test has to come
    // before the cast, because converting a double outside the integer's range is undefined. With
    // n = 0 no index passes.
    if (!(position >= 0.0 && position < static_cast<double>(n))) return -1;
    return static_cast<std::ptrdiff_t>(position);
}

// "Array index out of bounds" for index into n elements: the index shown is
// position + 1 while that is an int, otherwise the value itself ("nan",
// "inf", "4294967297").
int IndexError(Simulator* simulator, double index, std::size_t n)
{
    // The position is derived exactly as in LinearPosition, so the number shown belongs to the
    // element that was looked for: index 7.2 into 5 elements gives position 6 and is reported as
    // 7.
    const double position = std::trunc(index - 0.9);
    // The upper bound is strict so that position + 1 is still an int. NaN fails both comparisons
    // and reaches the isnan branch, so it is never cast.
    const std::string shown = position >= INT_MIN && position < INT_MAX
                                  ? std::to_string(static_cast<long long>(position) + 1)
                                  : std::isnan(index) ? std::string("nan") : platform::RoundTripText(index);
    std::string text = platform::StringFormatC(
        "Error during simulation:\nArray index out of bounds. Linear index is %s, and should be in range 1 to %d",
        shown.c_str(), static_cast<int>(n));
    return RunError(simulator, text.c_str());
}

}  // namespace

// Stores one element: p[q] := r, where p is a matrix and q and r are plain cells. The linear index
// counts along the rows, so in a 2 x 3 matrix index 4 is the first element of the second row.
class mmraInstruction : public MatrixInstruction {
public:
    using MatrixInstruction::MatrixInstruction;
    int Execute() override
    {
        const MatrixOperand& a = P();
        const std::ptrdiff_t at = LinearPosition(*q, a.Count());
        // The return comes before the store, so a bad index leaves the matrix as it was.
        if (at < 0) return IndexError(simulator, *q, a.Count());
        a.data[at] = *r;
        return index + 1;
    }
};

// The reading counterpart of mmra, p := q[r]: here q is the matrix, r the one-based index and p a
// plain cell, which keeps its value when the index is out of bounds.
class mmarInstruction : public MatrixInstruction {
public:
    using MatrixInstruction::MatrixInstruction;
    int Execute() override
    {
        const MatrixOperand& b = Q();
        const std::ptrdiff_t at = LinearPosition(*r, b.Count());
        if (at < 0) return IndexError(simulator, *r, b.Count());
        *p = b.data[at];
        return index + 1;
    }
};

class meyeInstruction : public MatrixInstruction {
public:
    using MatrixInstruction::MatrixInstruction;
    int Execute() override
    {
        const MatrixOperand& a = P();
        // The diagonal loop below runs over the rows and uses the row number as column too, so it
        // stays inside the storage only for a square p.
        if (!a.IsSquare())
            return Fail("Error during simulation:\nNon Square matrix destination in eye instruction");
        for (std::size_t i = 0, n = a.Count(); i < n; ++i) a.data[i] = 0.0;
        // The diagonal cells lie columns + 1 apart: positions 0, 4 and 8 in a 3 x 3 matrix.
        for (int i = 0; i < a.rows; ++i) a.data[static_cast<std::size_t>(i) * a.columns + i] = 1.0;
        return index + 1;
    }
};

class mdiagInstruction : public MatrixInstruction {
public:
    using MatrixInstruction::MatrixInstruction;
    int Execute() override
    {
        // Together the three checks ensure that q holds exactly one value for each diagonal cell,
        // which Fill takes for granted.
        const MatrixOperand &a = P(), &b = Q();
        if (!a.IsSquare())
            return Fail("Error during simulation:\nDestination matrix should be square in diag instruction");
        if (a.rows != b.rows)
            return Fail(
                "Error during simulation:\nDestination matrix had not the same size as source vector in diag "
                "instruction");
        if (b.columns != 1) return Fail("Error during simulation:\nSource vector should be vertical in diag instruction");
        // q may lie inside p: read each element before p is cleared around it.
        if (SharesStorage(a, b)) {
            // The copy is requested only when the operands overlap. The workspace keeps the block,
            // so later executions with the same size reuse it.
            double* copy = workspace.Get(b.Count());
            if (!copy) return Fail("Error during simulation:\nSource vector should be vertical in diag instruction");
            CopyElements(copy, b.data, b.Count());
            Fill(a, copy);
        } else {
            Fill(a, b.data);
        }
        return index + 1;
    }

private:
    static void Fill(const MatrixOperand& a, const double* v)
    {
        // v must hold a.rows values and lie outside a, since a is cleared before v is read. The
        // vector (5, 6) gives the rows (5, 0) and (0, 6).
        for (std::size_t i = 0, n = a.Count(); i < n; ++i) a.data[i] = 0.0;
        for (int i = 0; i < a.rows; ++i) a.data[static_cast<std::size_t>(i) * a.columns + i] = v[i];
    }
    MatrixWorkspace workspace;
};

// ---- Element-wise arithmetic ----

namespace {

// The sizes "madd" and "msub" accept: a 1 x 1 operand is a scalar.
bool ElementwiseSizesFit(const MatrixOperand& a, const MatrixOperand& b, const MatrixOperand& c)
{
    // The order of the tests matters when both operands are 1 x 1: the first branch then requires
    // p to be 1 x 1 as well, so the sum of two scalars is not spread over a larger p.
    if (b.IsScalar()) return a.SameShape(c);
    if (c.IsScalar()) return a.SameShape(b);
    return a.SameShape(b) && a.SameShape(c);
}

}  // namespace

// One body serves both instructions. subtract is a compile-time constant that selects the operator
// and the message texts.
template <bool subtract>
class ElementwiseInstruction : public MatrixInstruction {
public:
    ElementwiseInstruction(int index, double* p, double* q, double* r, Simulator* simulator)
        : MatrixInstruction(index, p, q, r, simulator)
    {
        // The mismatch is reported but not fatal: Execute applies the same test before it touches
        // any element.
        if (!ElementwiseSizesFit(P(), Q(), R()))
            CreationError(subtract ? "Error during initialization:\nMatrix sizes are not compatible in sub instruction"
                                   : "Error during initialization:\nMatrix sizes are not compatible in add instruction",
                          false);
    }
    int Execute() override
    {
        const MatrixOperand &a = P(), &b = Q(), &c = R();
        if (!ElementwiseSizesFit(a, b, c))
            return Fail(subtract ? "Error during simulation:\nMatrix sizes are not compatible in sub instruction"
                                 : "Error during simulation:\nMatrix sizes are not compatible in add instruction");
        const std::size_t n = a.Count();
        // Element i of the result depends only on element i of a matrix operand, so p may be the
        // same matrix as q or r. A scalar's value is saved first, because its cell may be
        // overwritten on the way.
        if (b.IsScalar()) {
            const double s = b.data[0];
            // Subtraction is not symmetric: with a scalar q the result is s - r[i], while the next
            // branch forms q[i] - s. For s = 10 and r = (1, 2) this gives (9, 8).
            for (std::size_t i = 0; i < n; ++i) a.data[i] = subtract ? s - c.data[i] : c.data[i] + s;
        } else if (c.IsScalar()) {
            const double s = c.data[0];
            for (std::size_t i = 0; i < n; ++i) a.data[i] = subtract ? b.data[i] - s : b.data[i] + s;
        } else {
            for (std::size_t i = 0; i < n; ++i) a.data[i] = subtract ? b.data[i] - c.data[i] : b.data[i] + c.data[i];
        }
        return index + 1;
    }
};

// The derived classes only bind the template argument, which gives each instruction a plain class
// name for the table.
class maddInstruction : public ElementwiseInstruction<false> {
public:
    using ElementwiseInstruction::ElementwiseInstruction;
};

class msubInstruction : public ElementwiseInstruction<true> {
public:
    using ElementwiseInstruction::ElementwiseInstruction;
};

// Despite its name this is the negation p := -q; the inverse is minverse. Any shape is accepted as
// long as both agree.
class minvInstruction : public MatrixInstruction {
public:
    using MatrixInstruction::MatrixInstruction;
    int Execute() override
    {
        const MatrixOperand &a = P(), &b = Q();
        if (!a.SameShape(b)) return Fail("Error during simulation:\nMatrix sizes are not compatible in inv instruction");
        // The unary minus flips the sign bit, so 0.0 becomes -0.0, unlike 0.0 - x.
        for (std::size_t i = 0, n = a.Count(); i < n; ++i) a.data[i] = -b.data[i];
        return index + 1;
    }
};

// ---- Products, quotients and powers ----

mmulInstruction::mmulInstruction(int index, double* p, double* q, double* r, Simulator* simulator)
    : MatrixInstruction(index, p, q, r, simulator)
{
    const MatrixOperand &a = P(), &b = Q(), &c = R();
    // Scalars are handled first, so a 1 x 1 operand scales the other one whatever its shape and
    // the rule of matching inner sizes does not apply. Each mismatch below is fatal, because
    // Execute looks only at ok and does not compare the sizes again.
    if (b.IsScalar()) {
        if (!a.SameShape(c))
            CreationError("Error during initialization:\nMatrix size of source 2 does not match destination\nin mul "
                          "instruction",
                          true);
    } else if (c.IsScalar()) {
        if (!a.SameShape(b)) CreationError("Error during initialization:\nUncompatible matrix sizes in mul instruction", true);
    } else if (a.rows != b.rows || a.columns != c.columns) {
        CreationError("Error during initialization:\nMatrix size of destination is not compatible in mul instruction",
                      true);
    } else if (b.columns != c.rows) {
        // Otherwise the product would read past q's rows.
        CreationError("Error during initialization:\nUncompatible matrix sizes in mul instruction", true);
    } else if (SharesStorage(a, b) || SharesStorage(a, c)) {
        // The result is ignored on purpose: Execute makes the same request and tests it there.
        // Without overlap the product is written straight into p and needs no scratch storage.
        workspace.Get(a.Count());
    }
}

// Serves both failures of Execute, sizes rejected at creation and scratch storage that could not
// be obtained.
int mmulInstruction::NotGood() { return Fail("Error during simulation:\nMatrices not good in multiply instruction"); }

int mmulInstruction::Execute()
{
    if (!ok) return NotGood();
    const MatrixOperand &a = P(), &b = Q(), &c = R();
    const std::size_t n = a.Count();
    // The branches follow the same order as the constructor's checks, so each one runs with the
    // sizes that were checked for it.
    if (b.IsScalar()) {
        const double s = b.data[0];
        for (std::size_t i = 0; i < n; ++i) a.data[i] = s * c.data[i];
    } else if (c.IsScalar()) {
        const double s = c.data[0];
        for (std::size_t i = 0; i < n; ++i) a.data[i] = s * b.data[i];
    } else if (SharesStorage(a, b) || SharesStorage(a, c)) {
        // Each element of the product needs a whole row of q and a whole column of r. Writing into
        // shared storage at once would destroy values that later elements still read, so the
        // result is finished in scratch storage and then copied.
        double* out = workspace.Get(n);
        if (!out) return NotGood();
        Product(b.data, c.data, out, a.rows, c.rows, a.columns);
        CopyElements(a.data, out, n);
    } else {
        // The inner size is c.rows, which the constructor matched with b.columns. For a 2 x 3 q
        // and a 3 x 4 r the call gets rows 2, inner 3 and columns 4.
        Product(b.data, c.data, a.data, a.rows, c.rows, a.columns);
    }
    return index + 1;
}

// Computes q . r^-1, with three forms: a scalar r divides each element of q, a scalar q scales the
// inverse of r, and otherwise q is multiplied by the inverse from the right.
class mdivInstruction : public MatrixInstruction {
public:
    mdivInstruction(int index, double* p, double* q, double* r, Simulator* simulator)
        : MatrixInstruction(index, p, q, r, simulator)
    {
        const MatrixOperand &a = P(), &b = Q(), &c = R();
        bool fits;
        // A scalar r is tested first here and in Execute. Two 1 x 1 operands are therefore divided
        // directly, without an inversion.
        if (c.IsScalar())
            fits = a.SameShape(b);
        else if (b.IsScalar())
            fits = c.IsSquare() && a.SameShape(c);
        else  // q . r^-1 needs r square, q's columns = r's rows and p of q's size
            fits = c.IsSquare() && b.columns == c.rows && a.SameShape(b);
        if (!fits) {
            CreationError("Error during initialization:\nMatrix sizes are not compatible in div instruction", true);
            return;
        }
        // Only a matrix divisor needs scratch storage. A failed request shows up in Execute, where
        // the same call returns null.
        if (!c.IsScalar()) workspace.Get(Needed(a, c));
    }

    int Execute() override
    {
        if (!ok) return Fail("Error during simulation:\nMatrices not good in divide instruction");
        const MatrixOperand &a = P(), &b = Q(), &c = R();
        const std::size_t count = a.Count();
        if (c.IsScalar()) {
            // A divisor whose reciprocal is no finite number (0, below the
            // normal range, NaN or infinite) is singular.
            const double s = c.data[0];
            if (!std::isnormal(s)) return Fail("Error during simulation:\nMatrix calculation error in mdiv instruction");
            // Each element is divided by s itself. Multiplying by a stored reciprocal would round
            // twice.
            for (std::size_t i = 0; i < count; ++i) a.data[i] = b.data[i] / s;
            return index + 1;
        }
        const bool scalar = b.IsScalar();
        const char* calculationError = scalar ? "Error during simulation:\nMatrix calculation error in mdiv instruction"
                                              : "Error during simulation:\nMatrix calculation error in div instruction";
        // This has to precede the inversion, which could turn infinite elements into plausible
        // finite numbers and leave singular at 0.
        if (!AllFinite(c.data, c.Count())) return Fail(calculationError);
        const int n = c.rows;
        const std::size_t nn = static_cast<std::size_t>(n) * n;
        double* work = workspace.Get(Needed(a, c));
        if (!work) return Fail(calculationError);
        // The block holds the inversion's scratch, then the inverse, then the product. For a 2 x 3
        // q and a 3 x 3 r these take 27, 9 and 6 doubles: the inverse starts at 27, the product at
        // 36, and the total is 42.
        double* inverse = work + InverseWorkspaceSize(n);
        CMatrix inverseView(inverse, n, n);
        CMatrix source(c.data, n, n);
        // The flag starts as singular, so that only an explicit report of success lets the
        // division go on.
        int singular = 1;
        MatrixInvertInWorkspace(inverseView, source, work, &singular);
        if (singular) return Fail(calculationError);
        if (scalar) {
            const double s = b.data[0];
            // The bound nn is also p's element count, since the constructor required p to have r's
            // shape when q is scalar.
            for (std::size_t i = 0; i < nn; ++i) a.data[i] = s * inverse[i];
        } else {
            double* out = inverse + nn;
            // p may be q or r, so the product gets its own area. p is written only after
            // everything has succeeded; a failed matrix division leaves it unchanged.
            Product(b.data, inverse, out, a.rows, n, n);
            CopyElements(a.data, out, count);
        }
        return index + 1;
    }

private:
    // Inverse scratch, the inverse and the product.
    static std::size_t Needed(const MatrixOperand& a, const MatrixOperand& c)
    {
        // A negative size is taken as 0, because its conversion to size_t would turn it into an
        // enormous request.
        const int n = c.rows > 0 ? c.rows : 0;
        return InverseWorkspaceSize(n) + static_cast<std::size_t>(n) * n + a.Count();
    }
    MatrixWorkspace workspace;
};

class minverseInstruction : public MatrixInstruction {
public:
    minverseInstruction(int index, double* p, double* q, double* r, Simulator* simulator)
        : MatrixInstruction(index, p, q, r, simulator)
    {
        const MatrixOperand &a = P(), &b = Q();
        // All these errors are fatal, as Execute checks no shapes itself. The workspace is sized
        // only when they pass.
        if (!a.IsSquare() || !b.IsSquare())
            CreationError("Error during simulation:\nNo square matrix in inverse instruction", true);
        else if (a.rows != b.rows)
            CreationError("Error during simulation:\nMatrix sizes are not compatible in inverse instruction", true);
        else
            workspace.Get(InverseWorkspaceSize(b.rows));
    }

    int Execute() override
    {
        if (!ok) return Fail("Error during simulation:\nMatrices not good in inverse instruction");
        const MatrixOperand &a = P(), &b = Q();
        // Both objects are views of the operands' storage, so the inversion writes its result
        // directly into p. For an in-place inverse the two views cover the same cells.
        CMatrix result(a.data, a.rows, a.columns);
        CMatrix source(b.data, b.rows, b.columns);
        // Tested before the inversion writes anything, so a q with NaN or infinite elements leaves
        // p unchanged.
        if (!AllFinite(b.data, b.Count()))
            return Fail("Error during simulation:\nMatrix calculation error in inverse instruction");
        int singular = 1;
        // The regularity of q decides, not a determinant that underflowed.
        MatrixInvertInWorkspace(result, source, workspace.Get(InverseWorkspaceSize(b.rows)), &singular);
        if (singular) return Fail("Error during simulation:\nMatrix calculation error in inverse instruction");
        return index + 1;
    }

private:
    MatrixWorkspace workspace;
};

class mpowInstruction : public MatrixInstruction {
public:
    mpowInstruction(int index, double* p, double* q, double* r, Simulator* simulator)
        : MatrixInstruction(index, p, q, r, simulator)
    {
        // The shape errors are left to Execute, which checks them at each run. Here only a square
        // q determines how much storage can be needed.
        if (Q().IsSquare()) workspace.Get(Needed(Q().rows));
    }

    int Execute() override
    {
        const MatrixOperand &a = P(), &b = Q();
        if (!a.IsSquare() || !b.IsSquare())
            return Fail("Error during simulation:\nNo square matrix in pow instruction");
        if (b.rows != a.columns) return Fail("Error during simulation:\nUnequal sizes of matrices in pow instruction");
        const char* calculationError = "Error during simulation:\nMatrix calculation error in pow instruction";
        // m = trunc(|r| + 0.1) as a double, so that no exponent wraps; NaN
        // and infinite exponents have no power.
        double m = std::trunc(std::fabs(*r) + 0.1);
        // With r = 2.95 m is trunc(3.05) = 3 and with r = -2 it is 2, the sign being handled at
        // the end. An r of 0.5 gives m = 0 and so the identity matrix. A non-finite m has to be
        // refused here, as halving infinity would never end the loop below.
        if (!std::isfinite(m)) return Fail(calculationError);
        const int n = b.rows;
        const std::size_t nn = static_cast<std::size_t>(n) * n;
        double* work = workspace.Get(Needed(n));
        if (!work) return Fail(calculationError);
        // q is copied: p may be q itself.
        double* base = work;
        // power and spare are the second and third n x n blocks. The swaps below only exchange the
        // roles of these three blocks, so the area from 3 * nn onward stays free for the
        // inversion.
        double* power = base + nn;
        double* spare = power + nn;
        CopyElements(base, b.data, nn);
        for (std::size_t i = 0; i < nn; ++i) power[i] = 0.0;
        // power starts as the identity, which is also the result for m = 0, whatever q contains.
        for (int i = 0; i < n; ++i) power[static_cast<std::size_t>(i) * n + i] = 1.0;
        // Binary powering over the bits of m, low to high: at most about
        // 1000 products for the largest double. Each factor multiplies from
        // the left, so that m up to 3 gives the plain products q . q . q.
        while (m > 0.0) {
            // The remainder is the lowest bit of m. For m = 5 power becomes q, base goes to q^2
            // and then q^4, the middle bit 0 is skipped, and the last bit gives power = q^4 . q.
            if (std::fmod(m, 2.0) != 0.0) {
                Product(base, power, spare, n, n, n);
                // Product must not write into its own factors, so each result goes to spare and
                // the pointers are exchanged. This also saves copying the matrices.
                std::swap(power, spare);
            }
            m = std::floor(m / 2.0);
            // After the highest bit no further square is needed, so m = 1 costs one product and no
            // squaring.
            if (m > 0.0) {
                Product(base, base, spare, n, n, n);
                std::swap(base, spare);
            }
        }
        // A negative exponent is the inverse of the positive power: for r = -2 power holds q . q
        // and p gets its inverse.
        if (*r < 0.0) {
            // The powers of a finite q can still overflow, so it is the power and not q that is
            // tested before the inversion.
            if (!AllFinite(power, nn)) return Fail(calculationError);
            CMatrix result(a.data, n, n);
            CMatrix source(power, n, n);
            int singular = 1;
            MatrixInvertInWorkspace(result, source, work + 3 * nn, &singular);
            if (singular) return Fail(calculationError);
        } else {
            // A power with a non-negative exponent is stored without a test for finite values, so
            // an overflow reaches p as it is.
            CopyElements(a.data, power, nn);
        }
        return index + 1;
    }

private:
    // The squarings of q, the power, a spare product and the inverse scratch.
    static std::size_t Needed(int n)
    {
        if (n < 0) n = 0;
        return 3 * static_cast<std::size_t>(n) * n + InverseWorkspaceSize(n);
    }
    MatrixWorkspace workspace;
};

mtrpInstruction::mtrpInstruction(int index, double* p, double* q, double* r, Simulator* simulator)
    : MatrixInstruction(index, p, q, r, simulator)
{
    const MatrixOperand &a = P(), &b = Q();
    // The error is fatal because the loops in Execute take their bounds from p and their stride
    // from q without comparing them again.
    if (a.rows != b.columns || a.columns != b.rows)
        CreationError("Error during Initialization:\nMatrix sizes are not compatible in transpose instruction", true);
    else if (SharesStorage(a, b))
        workspace.Get(b.Count());
}

int mtrpInstruction::NotGood() { return Fail("Error during simulation:\nMatrices not good in transpose instruction"); }

int mtrpInstruction::Execute()
{
    if (!ok) return NotGood();
    const MatrixOperand &a = P(), &b = Q();
    const double* from = b.data;
    // Any overlap uses the copy, including a square matrix transposed in place: without it p(0, 1)
    // would be overwritten before p(1, 0) reads it.
    if (SharesStorage(a, b)) {
        double* copy = workspace.Get(b.Count());
        if (!copy) return NotGood();
        CopyElements(copy, b.data, b.Count());
        from = copy;
    }
    // Bit copies: NaN payloads pass unchanged.
    for (int i = 0; i < a.rows; ++i)
        for (int j = 0; j < a.columns; ++j)
            std::memcpy(a.data + static_cast<std::size_t>(i) * a.columns + j,
                        from + static_cast<std::size_t>(j) * b.columns + i, sizeof(double));
    // Element (i, j) of p came from (j, i) of q. With a 2 x 3 q, p is 3 x 2 and p(0, 1) at offset
    // 1 took q(1, 0) at offset 3.
    return index + 1;
}

// "msym" (q + q^T) / 2 and "masym" (q - q^T) / 2, pair by pair, so that p may
// be q itself.
template <bool antisymmetric>
class SymmetricPartInstruction : public MatrixInstruction {
public:
    using MatrixInstruction::MatrixInstruction;
    int Execute() override
    {
        const MatrixOperand &a = P(), &b = Q();
        if (!a.IsSquare() || !b.IsSquare())
            return Fail(antisymmetric ? "Error during simulation:\nNo square matrix in asym instruction"
                                      : "Error during simulation:\nNo square matrix in sym instruction");
        if (a.rows != b.rows)
            return Fail(antisymmetric ? "Error during simulation:\nMatrix sizes are not compatible in asym instruction"
                                      : "Error during simulation:\nMatrix sizes are not compatible in sym instruction");
        const int n = a.rows;
        // j starts at i, so each pair of mirrored elements is visited once. A full loop would use
        // elements already replaced when p is q.
        for (int i = 0; i < n; ++i)
            for (int j = i; j < n; ++j) {
                // Both values are read before either cell is written. For 1 above and 4 below the
                // diagonal, msym gives 2.5 in both places and masym gives -1.5 above and 1.5
                // below.
                const double upper = b.data[static_cast<std::size_t>(i) * n + j];
                const double lower = b.data[static_cast<std::size_t>(j) * n + i];
                a.data[static_cast<std::size_t>(i) * n + j] = (antisymmetric ? upper - lower : upper + lower) / 2;
                // The difference is formed anew rather than negated, so equal elements give +0.0
                // on both sides. On the diagonal both assignments hit the same cell: msym keeps
                // the value and masym gives 0 for a finite one.
                a.data[static_cast<std::size_t>(j) * n + i] = (antisymmetric ? lower - upper : lower + upper) / 2;
            }
        return index + 1;
    }
};

class msymInstruction : public SymmetricPartInstruction<false> {
public:
    using SymmetricPartInstruction::SymmetricPartInstruction;
};

class masymInstruction : public SymmetricPartInstruction<true> {
public:
    using SymmetricPartInstruction::SymmetricPartInstruction;
};

// ---- Reductions ----

class mdetInstruction : public MatrixInstruction {
public:
    mdetInstruction(int index, double* p, double* q, double* r, Simulator* simulator)
        : MatrixInstruction(index, p, q, r, simulator)
    {
        if (Q().IsSquare()) workspace.Get(Needed(Q().rows));
    }
    int Execute() override
    {
        const MatrixOperand& b = Q();
        if (!b.IsSquare()) return Fail("Error during simulation:\nNo square matrix in det instruction");
        const int n = b.rows > 0 ? b.rows : 0;
        // The determinant of an empty matrix is 1, the empty product. Handling it here also keeps
        // the decomposition from meeting a 0 x 0 matrix.
        if (n == 0) {
            *p = 1.0;
            return index + 1;
        }
        double* work = workspace.Get(Needed(n));
        if (!work) return Fail("Error during simulation:\nMatrix calculation error in det instruction");
        const std::size_t nn = static_cast<std::size_t>(n) * n;
        // The decomposition works in its own matrix, so it gets a copy. q must stay unchanged,
        // also because the elements of b.data are examined after it.
        CopyElements(work, b.data, nn);
        CMatrix lu(work, n, n);
        // The permutation is a column of n doubles right behind the n x n copy, so n = 3 uses 9 +
        // 3 = 12 doubles.
        CMatrix permutation(work + nn, n, 1);
        lu.SetRamp(permutation);
        // A singular q has determinant 0: no failure.
        int singular = 0;
        const double determinant = lu.LUDecompose(permutation, &singular);
        *p = AllFinite(b.data, nn) ? determinant : NonFiniteDeterminant(b.data, nn, determinant, singular != 0);
        return index + 1;
    }

private:
    static std::size_t Needed(int n)
    {
        if (n < 0) n = 0;
        return static_cast<std::size_t>(n) * n + n;
    }
    // The determinant of a q holding NaN or an infinity: NaN for a NaN
    // anywhere; with infinities the elimination's infinite result, and NaN
    // where it ends in a number (a pivot of 0 or NaN, or inf . 0 dropped
    // on the way), which would pass such a q off as an ordinary matrix.
    static double NonFiniteDeterminant(const double* q, std::size_t nn, double determinant, bool singular)
    {
        // NaN is looked for first: a matrix holding both NaN and an infinity gives NaN, even if
        // the elimination ended in an infinity.
        for (std::size_t i = 0; i < nn; ++i)
            if (std::isnan(q[i])) return std::numeric_limits<double>::quiet_NaN();
        return !singular && std::isinf(determinant) ? determinant : std::numeric_limits<double>::quiet_NaN();
    }
    MatrixWorkspace workspace;
};

// Makes an instruction that reduces the matrix q to one number in the plain cell p. The expression
// refers to q as m, a view that copies no elements, and is evaluated completely before p is
// written.
#define KVX_REDUCTION_INSTRUCTION(name, expression)                        \
    class name : public MatrixInstruction {                                \
    public:                                                                \
        using MatrixInstruction::MatrixInstruction;                        \
        int Execute() override                                             \
        {                                                                  \
            const MatrixOperand& b = Q();                                  \
            const CMatrix m(b.data, b.rows, b.columns);                    \
            *p = (expression);                                             \
            return index + 1;                                              \
        }                                                                  \
    };

KVX_REDUCTION_INSTRUCTION(traceInstruction, m.Trace())
KVX_REDUCTION_INSTRUCTION(mnrmInstruction, m.FrobeniusNorm())
KVX_REDUCTION_INSTRUCTION(mnriInstruction, m.RowSumNorm())

#undef KVX_REDUCTION_INSTRUCTION

// "mmin" (largest false) and "mmax": the extreme element; a NaN anywhere
// gives that NaN, whatever its place. An empty q gives 0.
template <bool largest>
class ExtremeInstruction : public MatrixInstruction {
public:
    using MatrixInstruction::MatrixInstruction;
    int Execute() override
    {
        const MatrixOperand& b = Q();
        const std::size_t n = b.Count();
        // Starting from the first element rather than from a limit value lets an infinity, or a
        // matrix of one element, come out as it is.
        double extreme = n ? b.data[0] : 0.0;
        for (std::size_t i = 0; i < n && !std::isnan(extreme); ++i) {
            const double v = b.data[i];
            // NaN needs its own test, because both v > extreme and v < extreme are false for it.
            // In (3, NaN, 1) the second element replaces 3 and ends the loop, so 1 is not looked
            // at. Of equal elements the first is kept.
            if (std::isnan(v) || (largest ? v > extreme : v < extreme)) extreme = v;
        }
        *p = extreme;
        return index + 1;
    }
};

class mminInstruction : public ExtremeInstruction<false> {
public:
    using ExtremeInstruction::ExtremeInstruction;
};

class mmaxInstruction : public ExtremeInstruction<true> {
public:
    using ExtremeInstruction::ExtremeInstruction;
};

class msumInstruction : public MatrixInstruction {
public:
    using MatrixInstruction::MatrixInstruction;
    int Execute() override
    {
        const MatrixOperand& b = Q();
        double sum = 0.0;
        // Plain summation in storage order, row by row. An empty matrix gives 0.
        for (std::size_t i = 0, n = b.Count(); i < n; ++i) sum += b.data[i];
        *p = sum;
        return index + 1;
    }
};

// ---- Vectors ----

class mcrsInstruction : public MatrixInstruction {
public:
    using MatrixInstruction::MatrixInstruction;
    int Execute() override
    {
        const MatrixOperand &a = P(), &b = Q(), &c = R();
        // The orientation is checked before the length, so a 1 x 3 row vector gets the message
        // about vertical vectors.
        if (b.columns != 1 || c.columns != 1)
            return Fail("Error during simulation:\nNo vertical vectors in cross product instruction");
        if (b.rows != 3 || c.rows != 3)
            return Fail("Error during simulation:\nDimension of vectors are not 3 in cross product instruction");
        if (!a.HasShape(3, 1))
            return Fail("Error during simulation:\nIncorrect dimension of destination vector in cross product instruction");
        const double* u = b.data;
        const double* v = c.data;
        // All three components are finished before p is written, since p may be q or r. For (1, 0,
        // 0) and (0, 1, 0) z is 1 * 1 - 0 * 0 = 1 and the others are 0.
        const double x = u[1] * v[2] - v[1] * u[2];
        const double y = v[0] * u[2] - u[0] * v[2];
        const double z = u[0] * v[1] - v[0] * u[1];
        a.data[0] = x;
        a.data[1] = y;
        a.data[2] = z;
        return index + 1;
    }
};

class minrInstruction : public MatrixInstruction {
public:
    using MatrixInstruction::MatrixInstruction;
    int Execute() override
    {
        const MatrixOperand &b = Q(), &c = R();
        if (b.columns != 1 || c.columns != 1)
            return Fail("Error during simulation:\nNo vertical vectors in inner product instruction");
        // Both operands are columns by now, so equal row counts mean equal element counts, and the
        // loop over q's elements stays inside r as well.
        if (b.rows != c.rows)
            return Fail("Error during simulation:\nDimension of vectors are not equal in cross product instruction");
        double sum = 0.0;
        for (std::size_t i = 0, n = b.Count(); i < n; ++i) sum += c.data[i] * b.data[i];
        *p = sum;
        return index + 1;
    }
};

class mskewInstruction : public MatrixInstruction {
public:
    using MatrixInstruction::MatrixInstruction;
    int Execute() override
    {
        const MatrixOperand &a = P(), &b = Q();
        if (!a.HasShape(3, 3) || !b.HasShape(3, 1))
            return Fail("Error during simulation:\nUncorrect sizes in skew instruction");
        // The vector is copied because it may lie inside p, where PutSkew would overwrite its
        // elements before reading them.
        const double x[3] = {b.data[0], b.data[1], b.data[2]};
        PutSkew(a.data, 3, x);
        return index + 1;
    }
};

// ---- Transformations of 3D mechanics ----
//
// Every input is read into locals before p is written, so p may share
// storage with an operand (H := invH(H)).

namespace {

// R (3 x 3) and t (3) of a homogeneous matrix.
void SplitHomogeneous(const double* h, double rotation[9], double translation[3])
{
    // The source has four cells in a row, so the translation is h[3], h[7] and h[11]. The bottom
    // row is not read: whatever it contains is ignored, not reported.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) rotation[3 * i + j] = h[4 * i + j];
        translation[i] = h[4 * i + 3];
    }
}

void ReadRotationAndTranslation(const double* q, const double* r, double rotation[9], double translation[3])
{
    // Exactly nine and three doubles are read, so the shapes must have been checked before the
    // call. The targets are the caller's locals, never the operands' own storage.
    std::memcpy(rotation, q, 9 * sizeof(double));
    std::memcpy(translation, r, 3 * sizeof(double));
}

void PutHomogeneous(double* out, const double rotation[9], const double translation[3])
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) out[4 * i + j] = rotation[3 * i + j];
        out[4 * i + 3] = translation[i];
    }
    // The bottom row is written each time, so nothing that p held before survives.
    out[12] = 0.0;
    out[13] = 0.0;
    out[14] = 0.0;
    out[15] = 1.0;
}

// [[R^T, -R^T t], [0 0 0, 1]]
void PutInverseHomogeneous(double* out, const double rotation[9], const double translation[3])
{
    // The transpose is the inverse only when R is a rotation matrix (orthonormal). This is not
    // checked, and any other R gives a result that is not the inverse of the homogeneous matrix.
    double transposed[9], shift[3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) transposed[3 * i + j] = rotation[3 * j + i];
    for (int i = 0; i < 3; ++i) {
        double sum = 0.0;
        for (int k = 0; k < 3; ++k) sum += transposed[3 * i + k] * translation[k];
        // With R a quarter turn about the third axis, rows (0, -1, 0), (1, 0, 0), (0, 0, 1), and t
        // = (1, 0, 0), the second sum is -1, so the second element of the shift is 1.
        shift[i] = -sum;
    }
    PutHomogeneous(out, transposed, shift);
}

// [[R, 0], [t~ R, R]]
void PutAdjointOfTransform(double* out, const double rotation[9], const double translation[3])
{
    double skew[9], lower[9];
    PutSkew(skew, 3, translation);
    // The product gets its own local because it is needed in full before the blocks are filled in.
    // out then receives three different blocks and R twice.
    Product(skew, rotation, lower, 3, 3, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // The four assignments fill the 3 x 3 blocks whose first cells are 0, 3, 18 and 21 in
            // the 6 x 6 matrix.
            out[6 * i + j] = rotation[3 * i + j];
            out[6 * i + j + 3] = 0.0;
            out[6 * (i + 3) + j] = lower[3 * i + j];
            out[6 * (i + 3) + j + 3] = rotation[3 * i + j];
        }
}

// [[w~, 0], [v~, w~]]
void PutAdjointOfTwist(double* out, const double w[3], const double v[3])
{
    // Only the upper right block is cleared. The other three are written in full by the PutSkew
    // calls, their own zero diagonals included.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[6 * i + j + 3] = 0.0;
    PutSkew(out, 6, w);
    // With six cells in a row, 18 is the start of row 3 and 21 is row 3, column 3: the lower left
    // and lower right blocks.
    PutSkew(out + 18, 6, v);
    PutSkew(out + 21, 6, w);
}

// [[w~, v], [0 0 0, 0]]
void PutTilde(double* out, const double w[3], const double v[3])
{
    // With stride 4 the skew block fills the first three columns and leaves column 3 for v. The
    // corner cell becomes 0 here, not 1 as in a homogeneous matrix.
    PutSkew(out, 4, w);
    for (int i = 0; i < 3; ++i) out[4 * i + 3] = v[i];
    for (int j = 0; j < 4; ++j) out[12 + j] = 0.0;
}

}  // namespace

// Fixed shapes of p, q and r (rRows 0: r is not read); any other shape is
// "Uncorrect sizes in <mnemonic> instruction".
class ScrewInstruction : public MatrixInstruction {
public:
    using MatrixInstruction::MatrixInstruction;

protected:
    // The helpers above index their arguments with fixed offsets and test nothing, so each Execute
    // must get a true result here before it passes any data on.
    bool ShapesFit(int pRows, int pColumns, int qRows, int qColumns, int rRows = 0, int rColumns = 0) const
    {
        return P().HasShape(pRows, pColumns) && Q().HasShape(qRows, qColumns) &&
               (rRows == 0 || R().HasShape(rRows, rColumns));
    }
};

// Builds the 4 x 4 matrix p from the rotation q (3 x 3) and the translation r (3 x 1). The
// rotation is taken over as given, without a test that it is one.
class homogeneousInstruction : public ScrewInstruction {
public:
    using ScrewInstruction::ScrewInstruction;
    int Execute() override
    {
        if (!ShapesFit(4, 4, 3, 3, 3, 1)) return Fail("Error during simulation:\nUncorrect sizes in homogeneous instruction");
        double rotation[9], translation[3];
        ReadRotationAndTranslation(Q().data, R().data, rotation, translation);
        PutHomogeneous(P().data, rotation, translation);
        return index + 1;
    }
};

class invHInstruction : public ScrewInstruction {
public:
    using ScrewInstruction::ScrewInstruction;
    int Execute() override
    {
        if (!ShapesFit(4, 4, 4, 4)) return Fail("Error during simulation:\nUncorrect sizes in invH instruction");
        double rotation[9], translation[3];
        // Splitting q into locals first is what permits p to be q: PutHomogeneous at the end
        // writes only from local arrays.
        SplitHomogeneous(Q().data, rotation, translation);
        PutInverseHomogeneous(P().data, rotation, translation);
        return index + 1;
    }
};

// The same result as invH, but from a separate rotation q and translation r, so no homogeneous
// matrix has to be built first.
class invH1Instruction : public ScrewInstruction {
public:
    using ScrewInstruction::ScrewInstruction;
    int Execute() override
    {
        if (!ShapesFit(4, 4, 3, 3, 3, 1)) return Fail("Error during simulation:\nUncorrect sizes in invH1 instruction");
        double rotation[9], translation[3];
        ReadRotationAndTranslation(Q().data, R().data, rotation, translation);
        PutInverseHomogeneous(P().data, rotation, translation);
        return index + 1;
    }
};

// The mnemonics differ only in the case of the first letter: Adjoint takes a transformation and
// adjoint a twist, with different input shapes and formulas. Both give a 6 x 6 matrix.
class AdjointInstruction : public ScrewInstruction {
public:
    using ScrewInstruction::ScrewInstruction;
    int Execute() override
    {
        if (!ShapesFit(6, 6, 4, 4)) return Fail("Error during simulation:\nUncorrect sizes in Adjoint instruction");
        double rotation[9], translation[3];
        SplitHomogeneous(Q().data, rotation, translation);
        PutAdjointOfTransform(P().data, rotation, translation);
        return index + 1;
    }
};

class Adjoint1Instruction : public ScrewInstruction {
public:
    using ScrewInstruction::ScrewInstruction;
    int Execute() override
    {
        if (!ShapesFit(6, 6, 3, 3, 3, 1)) return Fail("Error during simulation:\nUncorrect sizes in Adjoint1 instruction");
        double rotation[9], translation[3];
        // Takes the rotation and translation from two operands; after this line the path is the
        // same as in Adjoint.
        ReadRotationAndTranslation(Q().data, R().data, rotation, translation);
        PutAdjointOfTransform(P().data, rotation, translation);
        return index + 1;
    }
};

class adjointInstruction : public ScrewInstruction {
public:
    using ScrewInstruction::ScrewInstruction;
    int Execute() override
    {
        if (!ShapesFit(6, 6, 6, 1)) return Fail("Error during simulation:\nUncorrect sizes in adjoint instruction");
        const double* twist = Q().data;
        // The twist holds the angular part w in its first three elements and the linear part v in
        // the last three. Swapping them would pass every size check and give a wrong matrix.
        const double w[3] = {twist[0], twist[1], twist[2]}, v[3] = {twist[3], twist[4], twist[5]};
        PutAdjointOfTwist(P().data, w, v);
        return index + 1;
    }
};

class adjoint1Instruction : public ScrewInstruction {
public:
    using ScrewInstruction::ScrewInstruction;
    int Execute() override
    {
        if (!ShapesFit(6, 6, 3, 1, 3, 1)) return Fail("Error during simulation:\nUncorrect sizes in adjoint1 instruction");
        const double* a = Q().data;
        const double* b = R().data;
        // In this form q is the angular part and r the linear part, each a 3 x 1 vector. Both are
        // copied before p is written.
        const double w[3] = {a[0], a[1], a[2]}, v[3] = {b[0], b[1], b[2]};
        PutAdjointOfTwist(P().data, w, v);
        return index + 1;
    }
};

class tildeInstruction : public ScrewInstruction {
public:
    using ScrewInstruction::ScrewInstruction;
    int Execute() override
    {
        if (!ShapesFit(4, 4, 6, 1)) return Fail("Error during simulation:\nUncorrect sizes in tilde instruction");
        const double* twist = Q().data;
        // The same order of the twist as in adjoint: w goes into the skew block and v into the
        // last column.
        const double w[3] = {twist[0], twist[1], twist[2]}, v[3] = {twist[3], twist[4], twist[5]};
        PutTilde(P().data, w, v);
        return index + 1;
    }
};

class tilde1Instruction : public ScrewInstruction {
public:
    using ScrewInstruction::ScrewInstruction;
    int Execute() override
    {
        if (!ShapesFit(4, 4, 3, 1, 3, 1)) return Fail("Error during simulation:\nUncorrect sizes in tilde1 instruction");
        const double* a = Q().data;
        const double* b = R().data;
        // The copies let p overlap either vector, as PutTilde overwrites the top rows before it
        // has read all of v.
        const double w[3] = {a[0], a[1], a[2]}, v[3] = {b[0], b[1], b[2]};
        PutTilde(P().data, w, v);
        return index + 1;
    }
};

// "mmul" and "mtrp" choose a fixed-size class by the operands' sizes
// (fixedsizematrix.cpp).
const InstructionTableRow matrixInstructionRows[] = {
    {"rows", MakeInstruction<rowsInstruction>},
    {"columns", MakeInstruction<columnsInstruction>},
    {"mmov", MakeInstruction<mmovInstruction>},
    {"madd", MakeInstruction<maddInstruction>},
    {"msub", MakeInstruction<msubInstruction>},
    {"mmul", MakeMatrixProduct},
    {"mdiv", MakeInstruction<mdivInstruction>},
    {"minv", MakeInstruction<minvInstruction>},
    {"minverse", MakeInstruction<minverseInstruction>},
    {"mtrp", MakeMatrixTranspose},
    {"mdet", MakeInstruction<mdetInstruction>},
    {"mmra", MakeInstruction<mmraInstruction>},
    {"mmar", MakeInstruction<mmarInstruction>},
    {"mmin", MakeInstruction<mminInstruction>},
    {"mmax", MakeInstruction<mmaxInstruction>},
    {"msum", MakeInstruction<msumInstruction>},
    {"mpow", MakeInstruction<mpowInstruction>},
    {"meye", MakeInstruction<meyeInstruction>},
    {"mcrs", MakeInstruction<mcrsInstruction>},
    {"minr", MakeInstruction<minrInstruction>},
    {"mnrm", MakeInstruction<mnrmInstruction>},
    {"mnri", MakeInstruction<mnriInstruction>},
    {"trace", MakeInstruction<traceInstruction>},
    {"msym", MakeInstruction<msymInstruction>},
    {"masym", MakeInstruction<masymInstruction>},
    {"mskew", MakeInstruction<mskewInstruction>},
    {"mdiag", MakeInstruction<mdiagInstruction>},
    {"homogeneous", MakeInstruction<homogeneousInstruction>},
    {"Adjoint", MakeInstruction<AdjointInstruction>},
    {"Adjoint1", MakeInstruction<Adjoint1Instruction>},
    {"adjoint", MakeInstruction<adjointInstruction>},
    {"adjoint1", MakeInstruction<adjoint1Instruction>},
    {"tilde", MakeInstruction<tildeInstruction>},
    {"tilde1", MakeInstruction<tilde1Instruction>},
    {"invH", MakeInstruction<invHInstruction>},
    {"invH1", MakeInstruction<invH1Instruction>},
    {nullptr, nullptr},
};

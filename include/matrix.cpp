// CMatrix: dense row-major matrix with a per-library list of temporaries.

#include "matrix.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/messagebox.h"
#include "platform/trace.h"

namespace {

const char kZeroDeterminant[] = "zero determinant in determining inverse matrix";
const char kZeroDiagonal[] = "Diagonal element is zero in substitute : no solution possible";
const char kDivideNonSquare[] =
    "Cannot divide with non square matrices, because inverse matrix\r\ncannot be calculated.";
// The texts from here on are trace lines and carry their own line end; ReportShape cuts it off
// where the same text also goes to the error function. The ones above go straight to ReportError
// and have none.
const char kCopyUnequal[] = "Cannot copy matrices with unequal size\n";
const char kAddUnequal[] = "Cannot add matrices with unequal size\n";
const char kSubUnequal[] = "Cannot substract matrices with unequal size\n";
const char kMulUnequal[] = "Cannot multiply matrices with nonmatching sizes\n";
const char kIndexOutside[] = "Cannot index outside matrix\n";

// In effect until SetErrorMessageFunction installs another function, and again after it is called
// with null. errorFunction is therefore never null and ReportError calls it without a test.
void DefaultErrorFunction(const char* text)
{
    platform::MessageBox(text, "Simulator Message", platform::MB_OK);
}

// Per library (the foundation library is linked statically with hidden
// symbols), unprotected: matrix expressions run on one thread at a time.
CMatrix::ErrorFunction errorFunction = DefaultErrorFunction;

// The list of temporaries. Plain data with constant initialisation, so it
// is usable from any static constructor; emptied when the library unloads.
struct TemporaryList {
    CMatrix** items;
    int capacity;
    int count;
};
TemporaryList MatrixTemporaryList = {nullptr, 0, 0};

// Sets the capacity to exactly the given number of places; count is left to the caller.
void ResizeTemporaries(int places)
{
    void* p = std::realloc(MatrixTemporaryList.items, sizeof(CMatrix*) * static_cast<std::size_t>(places));
    // On failure realloc leaves the old block alive, and items still points to it because p is
    // tested before it is stored.
    if (!p) throw std::bad_alloc();
    MatrixTemporaryList.items = static_cast<CMatrix**>(p);
    MatrixTemporaryList.capacity = places;
}

struct TemporaryListCleanup {
    ~TemporaryListCleanup() { CMatrix::FreeTemporaries(); }
} temporaryListCleanup;

void ReportError(const char* text) { errorFunction(text); }

// A trace line also passed to the error function, without its line end.
void ReportShape(const char* traceLine)
{
    platform::Trace(traceLine);
    std::string text(traceLine);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    ReportError(text.c_str());
}

// ---- LU kernels on raw row-major storage (stride = columns) ----

// Crout decomposition with partial pivoting of the leading n x n part of a.
// Returns the determinant; `singular` is set when a pivot is 0 or NaN (the
// running product is not tested: it may underflow for a regular matrix).
double LuFactor(double* a, int n, int stride, double* p, bool& singular)
{
    double d = 1.0;
    for (int k = 0; k < n; ++k) {
        double* rk = a + static_cast<std::size_t>(k) * stride;
        int best = k;
        double bestMag = std::fabs(rk[k]);
        for (int r = k + 1; r < n; ++r) {
            double mag = std::fabs(a[static_cast<std::size_t>(r) * stride + k]);
            if (mag > bestMag) {
                best = r;
                bestMag = mag;
            }
        }
        double s = 1.0;
        if (best > k) {
            // The swap covers the full stride, so columns beyond n move with their row. p takes
            // the same swap: p[k] tells which original row now stands at k, provided p started as
            // 0, 1, 2, ...
            std::swap_ranges(rk, rk + stride, a + static_cast<std::size_t>(best) * stride);
            std::swap(p[k], p[best]);
            s = -1.0;
        }
        const double pivot = rk[k];
        // The largest magnitude left in the column is 0 here, so no row can serve as pivot. A NaN
        // on the diagonal also ends up here, since no comparison with it succeeds and it stays the
        // best candidate.
        if (pivot == 0.0 || std::isnan(pivot)) {
            singular = true;
            return 0.0;
        }
        // Dividing the pivot row gives U its unit diagonal, which is why the back substitutions in
        // LuSolve and LuInverse do not divide.
        for (int c = k + 1; c < n; ++c) rk[c] /= pivot;
        for (int j = k + 1; j < n; ++j) {
            double* rj = a + static_cast<std::size_t>(j) * stride;
            const double f = rj[k];
            if (f != 0.0) {
                for (int c = k + 1; c < n; ++c) rj[c] -= f * rk[c];
            }
        }
        // Each row swap flips the sign of the determinant; the pivots themselves are the diagonal
        // of L.
        d = pivot * s * d;
    }
    singular = false;
    return d;
}

// Forward and backward substitution with a decomposed matrix; false on a
// zero diagonal element (b then partly solved).
bool LuSolve(const double* a, int n, int stride, double* b)
{
    for (int i = 0; i < n; ++i) {
        const double* ri = a + static_cast<std::size_t>(i) * stride;
        double t = b[i];
        for (int j = 0; j < i; ++j) t -= b[j] * ri[j];
        if (ri[i] == 0.0) return false;
        b[i] = t / ri[i];
    }
    // Runs from the last row up, because row i needs the final values of all rows below it.
    for (int i = n - 1; i >= 0; --i) {
        const double* ri = a + static_cast<std::size_t>(i) * stride;
        double t = b[i];
        for (int j = i + 1; j < n; ++j) t -= b[j] * ri[j];
        b[i] = t;
    }
    return true;
}

// Writes the inverse of the decomposed n x n matrix lu (permutation p) into
// out (row-major, n x n, not overlapping lu): solves LU X = P I for all
// columns at once with whole-row updates, each element summed in the same
// order as Substitute does for one column.
void LuInverse(const double* lu, int n, const double* p, double* out)
{
    const std::size_t nn = static_cast<std::size_t>(n) * n;
    std::fill(out, out + nn, 0.0);
    // Builds P I: row k gets its 1 in the column of the original row that was moved to k. With p =
    // (1, 0) the rows are (0 1) and (1 0). The indices are whole numbers held as doubles, so the
    // cast is exact.
    for (int k = 0; k < n; ++k) out[static_cast<std::size_t>(k) * n + static_cast<int>(p[k])] = 1.0;
    for (int r = 0; r < n; ++r) {
        const double* lr = lu + static_cast<std::size_t>(r) * n;
        double* xr = out + static_cast<std::size_t>(r) * n;
        for (int j = 0; j < r; ++j) {
            const double f = lr[j];
            // Skipping a zero factor saves a whole row update, and also keeps an infinity or NaN
            // in row j from turning 0 * value into NaN.
            if (f == 0.0) continue;
            const double* xj = out + static_cast<std::size_t>(j) * n;
            for (int c = 0; c < n; ++c) xr[c] -= f * xj[c];
        }
        // No test for zero here: callers come this far only when LuFactor found every pivot
        // usable.
        const double d = lr[r];
        for (int c = 0; c < n; ++c) xr[c] /= d;
    }
    for (int r = n - 1; r >= 0; --r) {
        const double* ur = lu + static_cast<std::size_t>(r) * n;
        double* xr = out + static_cast<std::size_t>(r) * n;
        for (int j = r + 1; j < n; ++j) {
            const double f = ur[j];
            if (f == 0.0) continue;
            const double* xj = out + static_cast<std::size_t>(j) * n;
            for (int c = 0; c < n; ++c) xr[c] -= f * xj[c];
        }
    }
}

// The identity permutation, the state p must have before LuFactor records its swaps.
void Ramp(double* p, int n)
{
    for (int i = 0; i < n; ++i) p[i] = i;
}

// Product a (r x inner) times b (inner x c) into out (r x c); each element
// summed over k in order.
void Multiply(const double* a, const double* b, double* out, int r, int inner, int c)
{
    // out is cleared before a and b are read, so it must not share storage with either; operator*=
    // multiplies into a separate matrix for this reason.
    std::fill(out, out + static_cast<std::size_t>(r) * c, 0.0);
    for (int i = 0; i < r; ++i) {
        double* oi = out + static_cast<std::size_t>(i) * c;
        const double* ai = a + static_cast<std::size_t>(i) * inner;
        for (int k = 0; k < inner; ++k) {
            // Zero factors are not skipped, so an infinity or NaN in b still reaches the product.
            const double f = ai[k];
            const double* bk = b + static_cast<std::size_t>(k) * c;
            for (int j = 0; j < c; ++j) oi[j] += f * bk[j];
        }
    }
}

}  // namespace

// ---- construction ----

void CMatrix::Allocate(int r, int c)
{
    // A negative size counts as 0. The trailing parentheses of the allocation below zero the
    // elements, which operator() relies on for an index outside the matrix.
    rows = r > 0 ? r : 0;
    cols = c > 0 ? c : 0;
    // One spare element, so that an empty matrix still has a first element.
    data = new double[Count() + 1]();
    ownsData = 1;
    valid = 1;
}

// Hands ownership to the list: the object must come from new, because FreeTemporaries deletes it.
void CMatrix::Register()
{
    if (!MatrixTemporaryList.items) ResizeTemporaries(10);
    MatrixTemporaryList.items[MatrixTemporaryList.count++] = this;
    // Grows ahead of need, so there is a free place at the next call. The list starts with 10
    // places; on reaching 9 entries it gets 19, on reaching 19 it gets 29.
    if (MatrixTemporaryList.count % 10 == 9) ResizeTemporaries(MatrixTemporaryList.count + 10);
}

CMatrix::CMatrix(int r, int c, int temporary)
{
    Allocate(r, c);
    if (temporary) Register();
}

// A deep copy that owns its elements even when m is a view. The valid flag starts at 1 and is not
// taken from m.
CMatrix::CMatrix(const CMatrix& m, int temporary)
{
    Allocate(m.rows, m.cols);
    if (Count() && m.data) std::memcpy(data, m.data, Count() * sizeof(double));
    if (temporary) Register();
}

// A view on the caller's row-major array: nothing is copied, writes go to that array, and the
// destructor leaves it alone. The array must outlive the view and hold r * c values.
CMatrix::CMatrix(double* values, int r, int c, int temporary)
    : data(values), rows(r > 0 ? r : 0), cols(c > 0 ? c : 0), ownsData(0), valid(1)
{
    if (temporary) Register();
}

// A view on another matrix, sharing its elements. It keeps only the pointer and shape of this
// moment, so m must not free or replace its array while the view is in use. A null m gives an
// empty view.
CMatrix::CMatrix(CMatrix* m, int temporary)
    : data(m ? m->data : nullptr), rows(m ? m->rows : 0), cols(m ? m->cols : 0), ownsData(0), valid(1)
{
    if (temporary) Register();
}

CMatrix::~CMatrix()
{
    if (ownsData) delete[] data;
    data = nullptr;
    rows = 0;
    cols = 0;
}

// ---- temporaries and error output ----

void CMatrix::FreeTemporaries()
{
    // Detach first: a destructor must not see a half-emptied list.
    TemporaryList list = MatrixTemporaryList;
    // The list starts over without a block; the next Register allocates one.
    MatrixTemporaryList = {nullptr, 0, 0};
    for (int i = 0; i < list.count; ++i) delete list.items[i];
    std::free(list.items);
}

int CMatrix::TemporaryCount() { return MatrixTemporaryList.count; }
int CMatrix::TemporaryCapacity() { return MatrixTemporaryList.capacity; }

void CMatrix::SetErrorMessageFunction(ErrorFunction function)
{
    errorFunction = function ? function : DefaultErrorFunction;
}

CMatrix::ErrorFunction CMatrix::GetErrorMessageFunction() { return errorFunction; }

// For operators that return a new matrix: the result is a temporary copy of the left operand with
// valid set to 0, so an expression can go on and its outcome can still be recognised as failed.
// The operand itself keeps its flag.
CMatrix& CMatrix::LeftOnMismatch(const char* traceLine) const
{
    ReportShape(traceLine);
    CMatrix* result = new CMatrix(*this, 1);
    result->valid = 0;
    return *result;
}

// For operations that write into this matrix: it is marked invalid, while its values and shape
// stay as they were.
void CMatrix::FailTarget(const char* traceLine)
{
    ReportShape(traceLine);
    valid = 0;
}

// ---- elements and parts ----

void CMatrix::SetElementOutside() { platform::Trace("Error Setting CMatrix element\n"); }

double CMatrix::GetElementOutside() const
{
    platform::Trace("Error Getting CMatrix element\n");
    return 0.0;
}

double& CMatrix::IndexFallback(int)
{
    platform::Trace(IsVector() ? kIndexOutside : "This is not a vector, not yet implemented!\n");
    if (data) return data[0];
    static thread_local double none;
    none = 0.0;
    return none;
}

CMatrix::operator double() const
{
    if (rows != 1 || cols != 1) platform::Trace("Error in double operator: not a scalar\n");
    return (Count() && data) ? data[0] : 0.0;
}

// Gives a copy in a temporary, so writing to the result does not change this matrix. A vector
// yields element i as a 1 x 1 matrix, any other matrix yields row i as a column: row 1 of a 2 x 3
// matrix comes back as 3 x 1. An index outside leaves the result zero.
CMatrix& CMatrix::operator()(int i) const
{
    if (IsVector()) {
        CMatrix* result = new CMatrix(1, 1, 1);
        // The cast turns a negative index into a very large number, so one comparison rejects both
        // ends. The row and column checks below use the same form.
        if (static_cast<unsigned>(i) < Count())
            result->data[0] = data[i];
        else
            platform::Trace(kIndexOutside);
        return *result;
    }
    // A column holding row i (exactly cols elements: never past the row).
    CMatrix* result = new CMatrix(cols, 1, 1);
    if (static_cast<unsigned>(i) < static_cast<unsigned>(rows))
        std::memcpy(result->data, data + static_cast<std::size_t>(i) * cols, sizeof(double) * cols);
    else
        platform::Trace(kIndexOutside);
    return *result;
}

// The vector may lie either way and may be longer than the row; surplus elements are ignored.
void CMatrix::SetRow(const CMatrix& vector, int row)
{
    if (static_cast<unsigned>(row) >= static_cast<unsigned>(rows) || !vector.IsVector() ||
        vector.Count() < static_cast<std::size_t>(cols)) {
        platform::Trace("Error Setting CMatrix Row\n");
        return;
    }
    double* r = data + static_cast<std::size_t>(row) * cols;
    for (int c = 0; c < cols; ++c) r[c] = vector[c];
}

// The caller owns the returned array and must release it with delete[]. It has one zero element
// beyond the row, so it is not null or empty even for a row without columns; null means the index
// was outside.
double* CMatrix::GetRow(int row) const
{
    if (static_cast<unsigned>(row) >= static_cast<unsigned>(rows)) {
        platform::Trace("Error Getting CMatrix Row\n");
        return nullptr;
    }
    double* out = new double[static_cast<std::size_t>(cols) + 1]();
    std::memcpy(out, data + static_cast<std::size_t>(row) * cols, sizeof(double) * cols);
    return out;
}

double* CMatrix::GetColumn(int col) const
{
    if (static_cast<unsigned>(col) >= static_cast<unsigned>(cols)) {
        platform::Trace("Error Getting CMatrix Column\n");
        return nullptr;
    }
    double* out = new double[static_cast<std::size_t>(rows) + 1]();
    for (int r = 0; r < rows; ++r) out[r] = data[static_cast<std::size_t>(r) * cols + col];
    return out;
}

// A matrix that is not square keeps its values. Inverse calls this before it tests the shape, so
// there the trace line comes in addition to its error.
void CMatrix::SetIdentity()
{
    if (rows != cols) {
        platform::Trace("Cannot eye a not square matrix\n");
        return;
    }
    SetZero();
    for (int i = 0; i < rows; ++i) data[static_cast<std::size_t>(i) * cols + i] = 1.0;
}

void CMatrix::SetZero()
{
    if (Count()) std::fill(data, data + Count(), 0.0);
}

void CMatrix::SwapRows(int a, int b)
{
    if (static_cast<unsigned>(a) >= static_cast<unsigned>(rows) ||
        static_cast<unsigned>(b) >= static_cast<unsigned>(rows)) {
        platform::Trace("Cannot swap rows outside matrix bounds\n");
        return;
    }
    // Not just a shortcut: swap_ranges requires two ranges that do not overlap.
    if (a == b) return;
    std::swap_ranges(data + static_cast<std::size_t>(a) * cols, data + static_cast<std::size_t>(a + 1) * cols,
                     data + static_cast<std::size_t>(b) * cols);
}

// Reads Count() values in row-major order from the array; null changes nothing. Unlike assignment
// from a matrix, this does not free the temporaries.
CMatrix& CMatrix::operator=(const double* values)
{
    if (values && Count()) std::memmove(data, values, Count() * sizeof(double));
    return *this;
}

// Copies values only: the target must already have the same shape, and neither a cleared valid
// flag of m nor the temporaries list is touched. That makes it usable in the middle of an
// expression, where operator= is not.
void CMatrix::CopyValues(const CMatrix& m)
{
    if (rows != m.rows || cols != m.cols) {
        FailTarget(kCopyUnequal);
        return;
    }
    // memmove: two views may share data.
    if (Count() && data != m.data) std::memmove(data, m.data, Count() * sizeof(double));
}

CMatrix& CMatrix::operator=(const CMatrix& m)
{
    CopyValues(m);
    // Assignment ends an expression: all registered temporaries die here, m too if it is one,
    // hence the copy first. A reference returned by an operator must not be used after the next
    // matrix assignment.
    FreeTemporaries();
    return *this;
}

// This matrix must already have the transposed shape: a 2 x 3 source needs a 3 x 2 target.
void CMatrix::TransposeFrom(const CMatrix& m)
{
    if (m.rows != cols || m.cols != rows) {
        FailTarget(kCopyUnequal);
        return;
    }
    const std::size_t n = Count();
    if (!n) return;
    const double* src = m.data;
    double* copy = nullptr;
    // Writing in place would overwrite elements before they are read, so the source is copied
    // first.
    if (src == data) {  // transposing onto itself (or a view of itself)
        copy = new double[n];
        std::memcpy(copy, src, n * sizeof(double));
        src = copy;
    }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            data[static_cast<std::size_t>(r) * cols + c] = src[static_cast<std::size_t>(c) * m.cols + r];
    delete[] copy;
}

// Takes over the shape of m but stores its elements column by column; only the element count has
// to match beforehand. Rows (1 2 3), (4 5 6) become 1 4 2 5 3 6 with rows = 2 and cols = 3, so
// ordinary row-major access no longer finds element (r, c) in its place.
void CMatrix::CopyAsColumnMajor(const CMatrix& m)
{
    const std::size_t n = m.Count();
    if (Count() != n) {
        FailTarget(kCopyUnequal);
        return;
    }
    // Read before this matrix changes its own shape at the end, since m may be this matrix itself.
    const int mr = m.rows, mc = m.cols;
    if (n) {
        const double* src = m.data;
        double* copy = nullptr;
        if (src == data) {
            copy = new double[n];
            std::memcpy(copy, src, n * sizeof(double));
            src = copy;
        }
        for (int c = 0; c < mc; ++c)
            for (int r = 0; r < mr; ++r)
                data[static_cast<std::size_t>(c) * mr + r] = src[static_cast<std::size_t>(r) * mc + c];
        delete[] copy;
    }
    rows = mr;
    cols = mc;
}

// Reorders the values but leaves rows and cols alone. TransposeInPlace swaps them afterwards,
// which turns the same values into a row-major transpose.
void CMatrix::ToColumnMajor()
{
    const std::size_t n = Count();
    if (n < 2 || rows == 1 || cols == 1) return;  // a vector reads the same in both orders
    double* copy = new double[n];
    std::memcpy(copy, data, n * sizeof(double));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            data[static_cast<std::size_t>(c) * rows + r] = copy[static_cast<std::size_t>(r) * cols + c];
    delete[] copy;
}

// ---- reductions ----

double CMatrix::FrobeniusNorm() const
{
    double sum = 0.0;
    for (std::size_t i = 0, n = Count(); i < n; ++i) sum += data[i] * data[i];
    return std::sqrt(sum);
}

// The largest sum of absolute values over the rows: (1 -2), (3 1) has the sums 3 and 4 and gives
// 4. Without rows the result is 0.
double CMatrix::RowSumNorm() const
{
    double best = 0.0;
    for (int r = 0; r < rows; ++r) {
        double sum = 0.0;
        const double* rr = data + static_cast<std::size_t>(r) * cols;
        for (int c = 0; c < cols; ++c) sum += std::fabs(rr[c]);
        if (r == 0 || sum > best) best = sum;
    }
    return best;
}

double CMatrix::Trace() const
{
    double sum = 0.0;
    for (int i = 0, n = std::min(rows, cols); i < n; ++i) sum += data[static_cast<std::size_t>(i) * cols + i];
    return sum;
}

double CMatrix::Min() const
{
    const std::size_t n = Count();
    if (!n) return 0.0;
    double v = data[0];
    for (std::size_t i = 1; i < n; ++i)
        if (data[i] < v) v = data[i];
    return v;
}

double CMatrix::Max() const
{
    const std::size_t n = Count();
    if (!n) return 0.0;
    double v = data[0];
    for (std::size_t i = 1; i < n; ++i)
        if (data[i] > v) v = data[i];
    return v;
}

// 0 serves as the mark for nothing found yet, which works because zero elements are skipped: 0,
// -3, 2 gives first 3, then 2. The result is 0 when no element differs from zero.
double CMatrix::MinAbsNonZero() const
{
    double best = 0.0;
    for (std::size_t i = 0, n = Count(); i < n; ++i) {
        const double a = std::fabs(data[i]);
        if (a != 0.0 && (best == 0.0 || a < best)) best = a;
    }
    return best;
}

// Factors a copy, so the matrix keeps its values. A matrix that is not square gives 0 and an empty
// one 1, the value of an empty product; a singular one gives 0 without an error report.
double CMatrix::Determinant() const
{
    if (rows != cols) return 0.0;
    if (rows == 0) return 1.0;
    CMatrix work(*this);
    CMatrix p(rows, 1);
    Ramp(p.data, rows);
    bool singular = false;
    return LuFactor(work.data, rows, cols, p.data, singular);
}

// ---- arithmetic ----

CMatrix& CMatrix::operator-() const
{
    CMatrix* result = new CMatrix(rows, cols, 1);
    for (std::size_t i = 0, n = Count(); i < n; ++i) result->data[i] = -data[i];
    return *result;
}

CMatrix& CMatrix::operator+(const CMatrix& m) const
{
    if (rows != m.rows || cols != m.cols) return LeftOnMismatch(kAddUnequal);
    CMatrix* result = new CMatrix(rows, cols, 1);
    for (std::size_t i = 0, n = Count(); i < n; ++i) result->data[i] = data[i] + m.data[i];
    return *result;
}

CMatrix& CMatrix::operator-(const CMatrix& m) const
{
    if (rows != m.rows || cols != m.cols) return LeftOnMismatch(kSubUnequal);
    CMatrix* result = new CMatrix(rows, cols, 1);
    for (std::size_t i = 0, n = Count(); i < n; ++i) result->data[i] = data[i] - m.data[i];
    return *result;
}

CMatrix& CMatrix::operator*(const CMatrix& m) const
{
    if (cols != m.rows) return LeftOnMismatch(kMulUnequal);
    CMatrix* result = new CMatrix(rows, m.cols, 1);
    Multiply(data, m.data, result->data, rows, cols, m.cols);
    return *result;
}

CMatrix& CMatrix::operator*(double f) const
{
    CMatrix* result = new CMatrix(rows, cols, 1);
    for (std::size_t i = 0, n = Count(); i < n; ++i) result->data[i] = data[i] * f;
    return *result;
}

CMatrix& operator*(double f, const CMatrix& m) { return m * f; }

CMatrix& CMatrix::operator/(double f) const
{
    CMatrix* result = new CMatrix(rows, cols, 1);
    for (std::size_t i = 0, n = Count(); i < n; ++i) result->data[i] = data[i] / f;
    return *result;
}

CMatrix& CMatrix::operator/(int f) const { return *this / static_cast<double>(f); }

// Computes this times the inverse of m. A failure also clears the valid flag of m, although m is
// const here.
CMatrix& CMatrix::operator/(const CMatrix& m) const
{
    if (m.rows != m.cols) {
        ReportError(kDivideNonSquare);
        m.valid = 0;
        CMatrix* result = new CMatrix(*this, 1);
        result->valid = 0;
        return *result;
    }
    CMatrix& inverse = const_cast<CMatrix&>(m).Inverse();
    // Inverse returns its own object instead of a new temporary when it fails, so comparing
    // addresses reveals the failure. The product is then formed with m itself and marked invalid
    // below.
    const bool failed = &inverse == &m;
    CMatrix local(m.cols, m.rows);
    // operator= would free the temporaries, and this matrix or m may be one of them.
    local.CopyValues(inverse);
    CMatrix& result = *this * local;
    if (failed) result.valid = 0;
    return result;
}

CMatrix& CMatrix::Transpose() const
{
    CMatrix* result = new CMatrix(cols, rows, 1);
    result->TransposeFrom(*this);
    return *result;
}

// Returns a new temporary, or on failure this matrix itself, unchanged in value but with valid set
// to 0.
CMatrix& CMatrix::Inverse()
{
    CMatrix* result = new CMatrix(rows, cols, 1);
    result->SetIdentity();
    // Stays true when the shape is not square, so that case takes the same error path as a zero
    // pivot.
    bool singular = true;
    if (rows == cols) {
        const int n = rows;
        CMatrix work(*this);
        CMatrix p(n, 1);
        Ramp(p.data, n);
        LuFactor(work.data, n, n, p.data, singular);
        if (!singular) LuInverse(work.data, n, p.data, result->data);
    }
    if (singular) {
        ReportError(kZeroDeterminant);
        valid = 0;
        return *this;
    }
    return *result;
}

// ---- in place ----

CMatrix& CMatrix::operator+=(const CMatrix& m)
{
    if (rows != m.rows || cols != m.cols) {
        FailTarget(kAddUnequal);
        return *this;
    }
    for (std::size_t i = 0, n = Count(); i < n; ++i) data[i] += m.data[i];
    return *this;
}

CMatrix& CMatrix::operator-=(const CMatrix& m)
{
    if (rows != m.rows || cols != m.cols) {
        FailTarget(kSubUnequal);
        return *this;
    }
    for (std::size_t i = 0, n = Count(); i < n; ++i) data[i] -= m.data[i];
    return *this;
}

CMatrix& CMatrix::operator/=(int f) { return *this /= static_cast<double>(f); }

CMatrix& CMatrix::operator/=(double f)
{
    for (std::size_t i = 0, n = Count(); i < n; ++i) data[i] /= f;
    return *this;
}

CMatrix& CMatrix::operator*=(double f)
{
    for (std::size_t i = 0, n = Count(); i < n; ++i) data[i] *= f;
    return *this;
}

CMatrix& CMatrix::operator*=(const CMatrix& m)
{
    // this x m must keep this shape: m is square of order cols.
    if (cols != m.rows || m.rows != m.cols) {
        FailTarget(kMulUnequal);
        return *this;
    }
    // The product needs its own storage because each row of this matrix is read again for every
    // column. CopyValues then writes into the existing array, so a view updates the array it looks
    // at.
    CMatrix product(rows, cols);
    Multiply(data, m.data, product.data, rows, cols, cols);
    CopyValues(product);
    return *this;
}

// An owning matrix moves to a new array, again with the spare element; views made on it before
// must not be used afterwards. A view keeps its array and reorders the values inside it.
void CMatrix::TransposeInPlace()
{
    const std::size_t n = Count();
    if (ownsData) {
        double* block = new double[n + 1]();
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                block[static_cast<std::size_t>(c) * rows + r] = data[static_cast<std::size_t>(r) * cols + c];
        delete[] data;
        data = block;
    } else if (n > 1) {
        ToColumnMajor();  // the caller's array receives the transposed values
    }
    std::swap(rows, cols);
}

// Unlike Inverse this replaces the values of the matrix itself, through a view also those of the
// array behind it. Returns 1, or 0 with the values unchanged and valid cleared.
int CMatrix::Invert()
{
    bool singular = true;
    if (rows == cols) {
        const int n = rows;
        CMatrix work(*this);
        CMatrix p(n, 1);
        Ramp(p.data, n);
        LuFactor(work.data, n, n, p.data, singular);
        // The values are only overwritten once the decomposition succeeded.
        if (!singular) LuInverse(work.data, n, p.data, data);
    }
    if (singular) {
        ReportError(kZeroDeterminant);
        valid = 0;
        return 0;
    }
    return 1;
}

// ---- LU support ----

void CMatrix::SetRamp(CMatrix& p) const
{
    const int n = std::max(rows, cols);
    for (int i = 0; i < n; ++i) p[i] = i;
}

// Element i of x receives the old element p[i]: with p = (1, 0), x = (5, 7) becomes (7, 5). The
// copy is needed since x is overwritten while it is read.
void CMatrix::Permute(CMatrix& x, const CMatrix& p) const
{
    const int n = static_cast<int>(std::min(x.Count(), p.Count()));
    if (n <= 0) return;
    double* old = new double[static_cast<std::size_t>(n)];
    std::memcpy(old, x.data, sizeof(double) * n);
    for (int i = 0; i < n; ++i) {
        const int from = static_cast<int>(p.data[i]);
        // An entry of p that points outside the range leaves x[i] as it was.
        if (from >= 0 && from < n) x.data[i] = old[from];
    }
    delete[] old;
}

// One pivot search for column k. The result is the factor for the sign of the determinant: -1 when
// two rows were swapped, 1 when nothing moved, also for a k outside the matrix.
int CMatrix::Pivot(CMatrix& p, int k)
{
    if (k < 0 || k >= rows || k >= cols) return 1;
    int best = k;
    double bestMag = std::fabs(data[static_cast<std::size_t>(k) * cols + k]);
    for (int r = k + 1; r < rows; ++r) {
        const double mag = std::fabs(data[static_cast<std::size_t>(r) * cols + k]);
        if (mag > bestMag) {
            best = r;
            bestMag = mag;
        }
    }
    if (best == k) return 1;
    SwapRows(k, best);
    std::swap(p[k], p[best]);
    return -1;
}

// Overwrites this matrix with its factors and returns the determinant of the leading rows x rows
// part. p must hold the ramp on entry, since swaps are only added to it. On failure the result is
// 0 and the matrix may be partly decomposed.
double CMatrix::LUDecompose(CMatrix& p, int* singular)
{
    // Starts as a failure, so a shape or a p that is rejected below reports singular without
    // touching the data.
    bool failed = true;
    double d = 0.0;
    // The decomposition runs over rows; a matrix with fewer columns than rows
    // has no pivot for its last rows.
    if (rows <= cols && p.Count() >= static_cast<std::size_t>(rows)) d = LuFactor(data, rows, cols, p.data, failed);
    if (singular) *singular = failed ? 1 : 0;
    return failed ? 0.0 : d;
}

// Expects LUDecompose to have run on this matrix and b to be permuted already. b receives the
// solution; after a 0 caused by a zero diagonal element it is partly solved.
int CMatrix::Substitute(CMatrix& b)
{
    if (rows > cols || b.Count() < static_cast<std::size_t>(rows)) {
        platform::Trace(kIndexOutside);
        return 0;
    }
    if (!LuSolve(data, rows, cols, b.data)) {
        ReportError(kZeroDiagonal);
        valid = 0;
        return 0;
    }
    return 1;
}

// ---- workspace inverse ----

double MatrixInvertInWorkspace(CMatrix& result, const CMatrix& m, double* workspace, int* singular)
{
    // Set first, so that each early return reports a failure; cleared only after the inverse has
    // been written.
    if (singular) *singular = 1;
    const int n = m.rows;
    if (m.cols != n || result.rows != n || result.cols != n || !workspace) return 0.0;
    const std::size_t nn = static_cast<std::size_t>(n) * n;
    double* lu = workspace;
    double* p = lu + nn;
    if (nn) std::memcpy(lu, m.data, nn * sizeof(double));
    Ramp(p, n);
    bool failed = false;
    const double d = LuFactor(lu, n, n, p, failed);
    if (failed) return 0.0;
    // m has been copied, so result may share its data.
    LuInverse(lu, n, p, result.data);
    if (singular) *singular = 0;
    return d;
}

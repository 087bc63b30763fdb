#pragma once
// CMatrix: the dense matrix of doubles, stored row by row.
//
// The first three fields {data, rows, cols} are the matrix record that the
// instruction machine and the linear-system code pass around, so a CMatrix*
// may stand where such a record is expected: the class stays standard
// layout, without virtual functions, and its field order never changes.
//
// Arithmetic operators return a reference to a new matrix registered in this
// library's list of temporaries; the next operator=(const CMatrix&) copies
// the values and deletes every registered matrix. Hence:
//   - never keep a reference or pointer to an operator result past the next
//     assignment, and never make a temporary the target of an assignment;
//   - a matrix constructed with `temporary` nonzero must come from new: the
//     list deletes it.
// Returning references (not values) means no copy of a temporary is ever
// made behind the caller's back, so nothing is freed twice.
//
// Shapes and indices are the caller's to get right. Where a check exists, a
// failure writes a line to the diagnostic trace and leaves the target
// unchanged; shape mismatches of the binary operators and assignments are
// also passed to the error function and clear `valid` of the result/target.

#include <cstddef>
#include <type_traits>

class CMatrix {
public:
    // A function taking one text: the library's error output.
    using ErrorFunction = void (*)(const char*);

    double* data;  // rows * cols elements, row-major; an owned block has one more
    int rows;
    int cols;
    int ownsData;  // 1 when this matrix allocated data and frees it
    // 1 from construction on; 0 after a failed numerical operation. A status
    // flag, so operations on a const matrix may still clear it.
    mutable int valid;

    // Owned zero-filled rows x cols block. Negative sizes count as 0.
    CMatrix(int rows, int cols, int temporary = 0);
    // Owned deep copy of m, same shape. With the default flag this is the
    // C++ copy constructor.
    CMatrix(const CMatrix& m, int temporary = 0);
    // View on the caller's row-major array; not owned, never freed here.
    CMatrix(double* data, int rows, int cols, int temporary = 0);
    // View sharing the data of another matrix (or of a matrix record passed
    // as CMatrix*); not owned. Taking a pointer keeps it apart from the deep
    // copy above. A null m gives an empty view.
    explicit CMatrix(CMatrix* m, int temporary = 0);
    ~CMatrix();

    // Elements and parts. Out-of-range indices are traced; getters give 0.
    void SetElement(double value, int row, int col)
    {
        if (static_cast<unsigned>(row) < static_cast<unsigned>(rows) &&
            static_cast<unsigned>(col) < static_cast<unsigned>(cols))
            data[static_cast<std::size_t>(row) * cols + col] = value;
        else
            SetElementOutside();
    }
    double GetElement(int row, int col) const
    {
        if (static_cast<unsigned>(row) < static_cast<unsigned>(rows) &&
            static_cast<unsigned>(col) < static_cast<unsigned>(cols))
            return data[static_cast<std::size_t>(row) * cols + col];
        return GetElementOutside();
    }
    // Element i of a row or column vector; the first element (traced) for an
    // index outside the vector or a matrix that is not a vector.
    double& operator[](int i)
    {
        if ((rows == 1 || cols == 1) &&
            static_cast<unsigned>(i) < static_cast<unsigned>(rows) * static_cast<unsigned>(cols))
            return data[i];
        return IndexFallback(i);
    }
    const double& operator[](int i) const { return const_cast<CMatrix*>(this)->operator[](i); }
    // The first element (the value of a 1 x 1 matrix); 0 for an empty one.
    operator double() const;
    // New temporary: for a vector the 1 x 1 matrix of element i; otherwise a
    // cols x 1 column holding row i.
    CMatrix& operator()(int i) const;
    void SetRow(const CMatrix& vector, int row);
    // New heap arrays (new double[], one spare element); free with delete[].
    // Null for an index outside the matrix.
    double* GetRow(int row) const;
    double* GetColumn(int col) const;
    void SetIdentity();
    void SetZero();
    void SwapRows(int a, int b);
    // Copies rows * cols values from the array (a null array is ignored).
    CMatrix& operator=(const double* values);
    // Copies the values of an equal-sized matrix, then deletes every
    // registered temporary of the library.
    CMatrix& operator=(const CMatrix& m);
    // As operator= but keeps the temporaries.
    void CopyValues(const CMatrix& m);
    // This (rows x cols) becomes the transpose of m (cols x rows).
    void TransposeFrom(const CMatrix& m);
    // Takes m's values column by column and then m's shape (for column-major
    // numerical routines); this must hold as many elements as m.
    void CopyAsColumnMajor(const CMatrix& m);
    // Rewrites the data in place in column order; rows and cols stay.
    void ToColumnMajor();

    // Reductions.
    double FrobeniusNorm() const;
    double RowSumNorm() const;
    double Trace() const;
    double Min() const;
    double Max() const;
    double MinAbsNonZero() const;
    // LU decomposition of a copy; 0 for a singular (or not square) matrix,
    // 1 for a 0 x 0 one. A nonsingular matrix may still give 0 by underflow.
    double Determinant() const;

    // Arithmetic: each result is a new registered temporary. A shape
    // mismatch gives a temporary holding the left operand's values with
    // valid 0.
    CMatrix& operator-() const;
    CMatrix& operator+(const CMatrix& m) const;
    CMatrix& operator-(const CMatrix& m) const;
    CMatrix& operator*(const CMatrix& m) const;
    CMatrix& operator*(double f) const;
    // Integer factors would otherwise be ambiguous with operator double.
    CMatrix& operator*(int f) const { return *this * static_cast<double>(f); }
    CMatrix& operator/(double f) const;
    CMatrix& operator/(int f) const;
    // this x inverse(m). A singular m is reported, marked invalid, and the
    // result (this x m) is marked invalid.
    CMatrix& operator/(const CMatrix& m) const;
    CMatrix& Transpose() const;
    // The inverse as a temporary; on failure the error function is told,
    // valid becomes 0 and the matrix itself is returned.
    CMatrix& Inverse();

    // In place.
    CMatrix& operator+=(const CMatrix& m);
    CMatrix& operator-=(const CMatrix& m);
    CMatrix& operator/=(int f);
    CMatrix& operator/=(double f);
    CMatrix& operator*=(double f);
    CMatrix& operator*=(const CMatrix& m);
    void TransposeInPlace();
    // The matrix becomes its inverse; for a singular matrix the values stay,
    // the error function is told and valid becomes 0. Returns 1 on success.
    int Invert();

    // LU support. p is a vector of permutation indices held as doubles.
    void SetRamp(CMatrix& p) const;
    void Permute(CMatrix& x, const CMatrix& p) const;
    // Partial pivoting for column k; -1 when rows were exchanged, else 1.
    int Pivot(CMatrix& p, int k);
    // In-place LU (L with diagonal in the lower triangle, unit-diagonal U
    // above). Returns the determinant, 0 when a pivot is zero or NaN. As the
    // determinant may underflow to 0 for a regular matrix, `singular` (when
    // given) tells the outcome apart: 1 singular, 0 decomposed.
    double LUDecompose(CMatrix& p, int* singular = nullptr);
    // Solves with the decomposed matrix; b becomes the solution. Returns 0
    // (and reports) on a zero diagonal element.
    int Substitute(CMatrix& b);

    // The library's error output; null restores the default (a message box
    // captioned "Simulator Message").
    static void SetErrorMessageFunction(ErrorFunction function);
    static ErrorFunction GetErrorMessageFunction();
    // The library's list of temporaries.
    static int TemporaryCount();
    static int TemporaryCapacity();
    static void FreeTemporaries();

private:
    void Allocate(int rows, int cols);
    std::size_t Count() const { return static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols); }
    bool IsVector() const { return rows == 1 || cols == 1; }
    void Register();
    CMatrix& LeftOnMismatch(const char* traceLine) const;
    void FailTarget(const char* traceLine);
    [[gnu::cold]] void SetElementOutside();
    [[gnu::cold]] double GetElementOutside() const;
    [[gnu::cold]] double& IndexFallback(int i);
};

static_assert(std::is_standard_layout_v<CMatrix>, "CMatrix stands in for a plain matrix record");
static_assert(offsetof(CMatrix, data) == 0);
static_assert(offsetof(CMatrix, rows) == 8);
static_assert(offsetof(CMatrix, cols) == 12);
static_assert(offsetof(CMatrix, ownsData) == 16);
static_assert(offsetof(CMatrix, valid) == 20);
static_assert(sizeof(CMatrix) == 24);

// Scaled copy, scalar on the left (a registered temporary).
CMatrix& operator*(double f, const CMatrix& m);
inline CMatrix& operator*(int f, const CMatrix& m) { return m * static_cast<double>(f); }

// Inverts the n x n matrix m into result without allocating, using a
// caller-supplied workspace of at least 2n^2 + 3n doubles. Returns the
// determinant; for a singular m (or shapes that do not fit) returns 0, leaves
// result unchanged and reports nothing. A regular m may still give 0 by
// underflow: `singular` (when given) tells the outcome apart.
double MatrixInvertInWorkspace(CMatrix& result, const CMatrix& m, double* workspace,
                               int* singular = nullptr);

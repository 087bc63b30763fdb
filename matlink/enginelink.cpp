/*
 * Guards one shared engine with a mutex and moves named matrices and commands between callers and
 * that engine. Public calls take the lock, and those that need an engine start or re-attach one on
 * demand through EnsureEngine. The private helpers, StartLocked among them, expect the lock to be
 * held already. Matrices are row-major on the caller's side and column-major in the engine, so
 * they are reordered on the way in and out. Start and Stop count users, while the engine itself
 * outlives the last Stop.
 */
#include "matlink/enginelink.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "platform/profile.h"

namespace matlink {

namespace {

// The product is formed in long long because 70000 x 70000, for example, would overflow a 32-bit
// int before the comparison.
bool ValidSize(int rows, int cols)
{
    return rows >= 0 && cols >= 0 && static_cast<long long>(rows) * cols <= kMaxElements;
}

// Compares element counts, not shapes: a 2 x 6 result fits room given as 3 x 4, since CopyOut
// packs rows by the matrix's own column count.
bool Fits(const EngineMatrix& matrix, long long rows, long long cols)
{
    return rows >= 0 && cols >= 0 && static_cast<long long>(matrix.rows) * matrix.cols <= rows * cols;
}

// The engine's column-major storage into the caller's row-major array.
void CopyOut(const EngineMatrix& matrix, double* values)
{
    // In a 2 x 3 matrix, row 0 column 1 is read from index 2 and written to index 1.
    for (int j = 0; j < matrix.rows; ++j)
        for (int i = 0; i < matrix.cols; ++i)
            values[static_cast<std::size_t>(j) * matrix.cols + i] =
                matrix.values[j + static_cast<std::size_t>(i) * matrix.rows];
}

}  // namespace

bool IsEngineIdentifier(const char* name)
{
    if (!name || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
    std::size_t length = 1;
    for (; name[length]; ++length)
        if (length >= 63 || !(std::isalnum(static_cast<unsigned char>(name[length])) || name[length] == '_'))
            return false;
    return true;
}

int EngineLink::Start(const char* arguments)
{
    std::lock_guard<std::mutex> lock(mutex);
    return StartLocked(arguments);
}

// Needs the mutex held; a std::mutex cannot be locked again by its owner, so EnsureEngine calls
// this instead of Start.
int EngineLink::StartLocked(const char* arguments)
{
    if (engine && engine->Alive()) {
        // The same engine: one more user. One that was let go of is taken
        // up again as a new attachment.
        startCount = attached ? startCount + 1 : 1;
        attached = true;
        return 1;
    }
    engine.reset();
    // Declared outside the branch because arguments points into its buffer until the opener
    // returns.
    std::string profileArguments;
    if (!arguments) {
        profileArguments = platform::GetProfileString("tools\\simulator", "matlabArgs", "");
        arguments = profileArguments.c_str();
    }
    engine = opener ? opener(arguments) : nullptr;
    attached = engine != nullptr;
    if (!attached) return 0;
    // A newly opened engine starts again at one user, whatever the count was for one that died.
    startCount = 1;
    return 1;
}

// The engine is kept running for the next start; it ends with the library.
int EngineLink::Stop()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!attached) return 0;
    if (--startCount <= 0) {
        attached = false;
        startCount = 0;
    }
    return startCount;
}

int EngineLink::StartCount()
{
    std::lock_guard<std::mutex> lock(mutex);
    return attached ? startCount : 0;
}

// After the last Stop a living engine is re-attached with a count of 1; a dead one is replaced,
// using the profile's arguments.
bool EngineLink::EnsureEngine()
{
    if (attached && engine && engine->Alive()) return true;
    return StartLocked(nullptr) == 1;
}

// Call only after EnsureEngine succeeded, as engine is dereferenced unchecked. Null values are
// accepted only for an empty matrix.
bool EngineLink::Put(const char* name, const double* values, int rows, int cols)
{
    if (!IsEngineIdentifier(name) || !ValidSize(rows, cols) || (!values && rows > 0 && cols > 0)) return false;
    EngineMatrix matrix{rows, cols, std::vector<double>(static_cast<std::size_t>(rows) * cols)};
    for (int i = 0; i < rows; ++i)
        for (int k = 0; k < cols; ++k)
            matrix.values[i + static_cast<std::size_t>(k) * rows] = values[static_cast<std::size_t>(i) * cols + k];
    return engine->Put(name, matrix);
}

bool EngineLink::Fetch(const char* name, EngineMatrix& matrix)
{
    // The length of values must equal rows times cols, or CopyOut would index past its end.
    return IsEngineIdentifier(name) && engine->Get(name, matrix) && ValidSize(matrix.rows, matrix.cols) &&
           matrix.values.size() == static_cast<std::size_t>(matrix.rows) * matrix.cols;
}

bool EngineLink::Evaluate(const std::string& command)
{
    std::string text;
    bool ok = engine->Evaluate(command, text);
    // Until the first Request nothing is stored; afterwards every evaluation overwrites the
    // buffer, with text cut to leave room for the terminator.
    if (outputRegistered) {
        std::size_t n = std::min(text.size(), static_cast<std::size_t>(kOutputBufferSize - 1));
        std::memcpy(output, text.data(), n);
        output[n] = '\0';
    }
    return ok;
}

int EngineLink::SendMatrix(const char* name, const double* values, int rows, int cols)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!EnsureEngine()) return 0;
    return Put(name, values, rows, cols) ? 1 : 0;
}

int EngineLink::GetMatrix(const char* name, double* values, int* rows, int* cols)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Both sizes are read as the room available, then overwritten with the actual size on success
    // only.
    if (!EnsureEngine() || !rows || !cols) return 0;
    EngineMatrix matrix;
    if (!Fetch(name, matrix) || !Fits(matrix, *rows, *cols)) return 0;
    if (!matrix.values.empty() && !values) return 0;
    *rows = matrix.rows;
    *cols = matrix.cols;
    CopyOut(matrix, values);
    return 1;
}

int EngineLink::GetRowsColumns(const char* name, int* rows, int* cols)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!EnsureEngine() || !rows || !cols) return 0;
    EngineMatrix matrix;
    if (!Fetch(name, matrix)) return 0;
    *rows = matrix.rows;
    *cols = matrix.cols;
    return 1;
}

int EngineLink::SendABCD(const char* name, const double* a, const double* b, const double* c, const double* d, int rows,
                         int cols)
{
    std::lock_guard<std::mutex> lock(mutex);
    // The limit is 61 because suffixes such as "_A" add two characters, reaching the 63 an
    // identifier may have.
    if (!EnsureEngine() || !IsEngineIdentifier(name) || std::strlen(name) > 61) return 0;
    const std::string n = name;
    if (!Put((n + "_A").c_str(), a, rows, cols) || !Put((n + "_B").c_str(), b, rows, 1) ||
        !Put((n + "_C").c_str(), c, 1, cols) || !Put((n + "_D").c_str(), d, 1, 1))
        return 0;
    return Evaluate(n + " = ss (" + n + "_A, " + n + "_B, " + n + "_C, " + n + "_D);") ? 1 : 0;
}

// Rows ends as the row count of B and cols as the column count of C. On
// entry they give the room: A rows x cols, B rows, C cols, D one value.
int EngineLink::GetABCD(const char* name, double* a, double* b, double* c, double* d, int* rows, int* cols)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!EnsureEngine() || !IsEngineIdentifier(name) || std::strlen(name) > 61 || !rows || !cols) return 0;
    const std::string n = name;
    if (!Evaluate("[" + n + "_A, " + n + "_B, " + n + "_C, " + n + "_D] = ssdata (" + n + ");")) return 0;
    EngineMatrix parts[4];
    const long long room[4][2] = {{*rows, *cols}, {*rows, 1}, {1, *cols}, {1, 1}};
    double* targets[4] = {a, b, c, d};
    // All four parts are fetched and checked before any is copied, so a failure leaves the
    // caller's arrays and sizes untouched.
    for (int i = 0; i < 4; ++i) {
        std::string part = n + "_" + static_cast<char>('A' + i);
        if (!Fetch(part.c_str(), parts[i]) || !Fits(parts[i], room[i][0], room[i][1])) return 0;
        if (!parts[i].values.empty() && !targets[i]) return 0;
    }
    for (int i = 0; i < 4; ++i) CopyOut(parts[i], targets[i]);
    *rows = parts[1].rows;
    *cols = parts[2].cols;
    return 1;
}

int EngineLink::Execute(const char* command)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!command || !EnsureEngine()) return 0;
    return Evaluate(command) ? 1 : 0;
}

const char* EngineLink::Request(const char* command, int* ok)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (ok) *ok = 0;
    if (!command || !EnsureEngine()) return nullptr;
    // Set before evaluating, since Evaluate stores the text only when this is true.
    outputRegistered = true;
    bool done = Evaluate(command);
    if (ok) *ok = done ? 1 : 0;
    // Returned even when the command failed, so the caller can read the error text; the next
    // evaluation replaces the contents.
    return output;
}

}  // namespace matlink

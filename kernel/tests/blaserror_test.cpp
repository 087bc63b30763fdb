// A BLAS routine called with an illegal argument reports it and returns
// without touching its results; the process goes on.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/engineoutput.h"

extern "C" void dgemv_(const char* trans, const int* m, const int* n, const double* alpha, const double* a,
                       const int* lda, const double* x, const int* incx, const double* beta, double* y,
                       const int* incy, std::size_t transLength);

namespace {

std::vector<std::string> messages;

TEST(BlasError, AnIllegalArgumentLeavesTheResultAndTheProcess)
{
    const struct {
        const char* name;
        char trans;
        int m, n, lda, incx;
    } cases[] = {
        {"negative rows", 'N', -1, 2, 2, 1},
        {"leading dimension too small", 'N', 2, 2, 1, 1},
        {"zero increment", 'N', 2, 2, 2, 0},
        {"unknown transposition", 'Q', 2, 2, 2, 1},
    };
    // The report goes to standard error, where the solvers' lines go: not
    // to standard output, which may carry a program's results, nor to the
    // engine's message output.
    messages.clear();
    kernel::SetMessageOutput([](const char* text) { messages.emplace_back(text); });
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const std::vector<double> a{1, 2, 3, 4}, x{1, 1};
    const double alpha = 1.0, beta = 0.0;
    const int incy = 1;
    for (const auto& c : cases) {
        std::vector<double> y{7.0, 8.0};
        dgemv_(&c.trans, &c.m, &c.n, &alpha, a.data(), &c.lda, x.data(), &c.incx, &beta, y.data(), &incy, 1);
        EXPECT_EQ(y, (std::vector<double>{7.0, 8.0})) << c.name;
    }
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    kernel::SetMessageOutput(nullptr);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(printed.rfind(" ** On entry to DGEMV parameter number 2 had an illegal value\n", 0), 0u) << printed;
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 4) << printed;
    // A legal call still computes: y = A x with A column-major.
    std::vector<double> y{0.0, 0.0};
    const char trans = 'N';
    const int two = 2, one = 1;
    dgemv_(&trans, &two, &two, &alpha, a.data(), &two, x.data(), &one, &beta, y.data(), &incy, 1);
    EXPECT_EQ(y, (std::vector<double>{4.0, 6.0}));
}

}  // namespace

#pragma once
// The guard of an exported plain function: nothing thrown inside may cross
// the C boundary. What is caught is reported through the library's own
// output with its text, and the function gives its neutral result.

#include <exception>
#include <new>
#include <string>
#include <utility>

namespace kvx {

// Inside a catch block: the text of the error being handled.
inline std::string CaughtExceptionText()
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return "Out of memory";
    } catch (const std::exception& error) {
        return error.what();
    } catch (const char* text) {
        return text ? text : "Exception Raised: Unknown exception";
    } catch (const std::string& text) {
        return text;
    } catch (...) {
        return "Exception Raised: Unknown exception";
    }
}

// Runs body; when it throws, report(text) and the neutral result instead.
template <class Result, class Report, class Body>
Result GuardExport(Result neutral, Report&& report, Body&& body) noexcept
{
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        try {
            report(CaughtExceptionText().c_str());
        } catch (...) {
            // A failing report must not throw across the boundary either.
        }
        return neutral;
    }
}

// The same for a function without a result.
template <class Report, class Body>
void GuardExport(Report&& report, Body&& body) noexcept
{
    try {
        std::forward<Body>(body)();
    } catch (...) {
        try {
            report(CaughtExceptionText().c_str());
        } catch (...) {
        }
    }
}

// A library's guard with its report fixed, called like GuardExport without
// the report: `inline constexpr kvx::ExportGuard<Report> GuardedExport{};`.
template <auto Report>
struct ExportGuard {
    template <class Result, class Body>
    Result operator()(Result neutral, Body&& body) const noexcept
    {
        return GuardExport(neutral, Report, std::forward<Body>(body));
    }
    template <class Body>
    void operator()(Body&& body) const noexcept
    {
        GuardExport(Report, std::forward<Body>(body));
    }
};

}  // namespace kvx

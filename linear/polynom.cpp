/*
 * Does polynomial arithmetic in place on one coefficient array, highest power first. Adding,
 * subtracting and multiplying polynomials each build the result in a temporary vector and store it
 * through the pointer form of SetCoefficients, which drops leading zeros. The operand may
 * therefore be the polynomial itself. Setting an order, copying and scaling bypass that step and
 * keep leading zeros.
 */
#include "linear/polynom.h"

#include <algorithm>
#include <vector>

Polynom::Polynom(int order)
{
    coefficients.growBy = 1;
    SetOrder(order);
}

Polynom::Polynom(const Polynom& other)
{
    coefficients.growBy = 1;
    const int n = other.coefficients.GetSize();
    coefficients.SetSize(n + 1, 1);
    // The array is sized one element larger than needed and the count set back to n, so an empty
    // source also requests one element.
    coefficients.count = n;
    for (int i = 0; i < n; ++i) coefficients.items[i] = other.coefficients.items[i];
}

Polynom::~Polynom() = default;

void Polynom::SetOrder(int order)
{
    coefficients.RemoveAll();
    if (order < 0) return;
    coefficients.SetSize(order + 1, 1);
    for (int i = 0; i <= order; ++i) coefficients.items[i] = 1.0;
}

void Polynom::SetOne()
{
    coefficients.RemoveAll();
    coefficients.Add(1.0);
}

void Polynom::SetZero()
{
    coefficients.RemoveAll();
    coefficients.Add(0.0);
}

int Polynom::GetNrCoefs() const { return coefficients.GetSize(); }

MyCArray<double>* Polynom::GetCoefficients() { return &coefficients; }

void Polynom::SetCoefficients(const MyCArray<double>& coefs)
{
    // Given its own array, RemoveAll below would discard the source before it was copied, so only
    // the stripping is done.
    if (&coefs == &coefficients) {
        StripLeadingZeros();
        return;
    }
    const int n = coefs.GetSize();
    coefficients.RemoveAll();
    for (int i = 0; i < n; ++i) coefficients.Add(coefs.items[i]);
    StripLeadingZeros();
}

void Polynom::SetCoefficients(const double* coefs, int n)
{
    // The source may be this polynomial's own storage: copy it first.
    std::vector<double> source;
    if (n > 0 && coefs) source.assign(coefs, coefs + n);
    coefficients.RemoveAll();
    // The comparison with zero is exact: a rounding residue such as 1e-17 stays as the leading
    // coefficient. If all values are zero, nothing is added and the polynomial is empty.
    std::size_t first = 0;
    while (first < source.size() && source[first] == 0.0) ++first;
    for (std::size_t i = first; i < source.size(); ++i) coefficients.Add(source[i]);
}

void Polynom::Add(const Polynom& other)
{
    const int n = coefficients.GetSize();
    const int m = other.coefficients.GetSize();
    const int len = std::max(n, m);
    std::vector<double> sum(static_cast<std::size_t>(len), 0.0);
    // The offsets len - n and len - m line up the constant terms: 1 2 3 plus 4 5 puts the second
    // at offset 1 and gives 1 6 8.
    for (int i = 0; i < n; ++i) sum[len - n + i] += coefficients.items[i];
    for (int i = 0; i < m; ++i) sum[len - m + i] += other.coefficients.items[i];
    SetCoefficients(sum.data(), len);
}

void Polynom::Subtract(const Polynom& other)
{
    const int n = coefficients.GetSize();
    const int m = other.coefficients.GetSize();
    const int len = std::max(n, m);
    std::vector<double> diff(static_cast<std::size_t>(len), 0.0);
    for (int i = 0; i < n; ++i) diff[len - n + i] += coefficients.items[i];
    for (int i = 0; i < m; ++i) diff[len - m + i] -= other.coefficients.items[i];
    SetCoefficients(diff.data(), len);
}

void Polynom::Multiply(const Polynom& other)
{
    const int n = coefficients.GetSize();
    const int m = other.coefficients.GetSize();
    // Without this exit two empty operands would make the length n + m - 1 negative, which becomes
    // a huge size in the vector.
    if (n == 0 || m == 0) {
        coefficients.RemoveAll();
        return;
    }
    // Degrees add, so n and m coefficients give n + m - 1: 1 2 times 1 3 gives 1 5 6.
    std::vector<double> product(static_cast<std::size_t>(n + m - 1), 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j) product[i + j] += coefficients.items[i] * other.coefficients.items[j];
    SetCoefficients(product.data(), n + m - 1);
}

void Polynom::Multiply(double f)
{
    // A zero factor leaves the constant 0 with one coefficient, while a subtraction that cancels
    // completely leaves none.
    if (f == 0.0) {
        SetZero();
        return;
    }
    for (int i = 0; i < coefficients.GetSize(); ++i) coefficients.items[i] *= f;
}

void Polynom::StripLeadingZeros()
{
    const int n = coefficients.GetSize();
    if (n == 0 || coefficients.items[0] != 0.0) return;
    SetCoefficients(coefficients.items, n);
}

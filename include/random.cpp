/*
 * Draws uniform and normally distributed random numbers from one multiplicative generator whose
 * outputs are shuffled through a 32-entry table. Uniform starts itself when state is not positive
 * or lastOutput is 0, and Gauss builds its values from Uniform in pairs.
 */
#include "random.h"

#include <cmath>
#include <cstdint>

#include "platform/crand.h"

namespace {

constexpr std::int32_t kMultiplier = 16807;
constexpr std::int32_t kModulus = 2147483647;  // 2^31 - 1
constexpr std::int32_t kQuotient = 127773;     // kModulus / kMultiplier
constexpr std::int32_t kRemainder = 2836;      // kModulus % kMultiplier
constexpr int kTableSize = 32;
constexpr std::int32_t kDivisor = 1 + (kModulus - 1) / kTableSize;  // 67108864
constexpr double kScale = 1.0 / kModulus;
constexpr double kCap = 0.99999988;

// One step x <- 16807 x mod (2^31 - 1), by Schrage's method so that no
// intermediate leaves 32 bits.
std::int32_t Step(std::int32_t x)
{
    std::int32_t k = x / kQuotient;
    // For x = 127773, k is 1 and the difference is -2836; adding the modulus gives 2147480811.
    std::int32_t next = kMultiplier * (x - k * kQuotient) - kRemainder * k;
    if (next < 0) next += kModulus;
    return next;
}

}  // namespace

static_assert(kDivisor == 67108864);

Random::Random() : table(new int[kTableSize]()) {}

Random::~Random() { delete[] table; }

void Random::Reset(int keep)
{
    lastOutput = 0;
    // A non-positive state makes Uniform take its magnitude as the seed. With a nonzero keep, a
    // positive state restarts from 1.
    if (keep == 0) state = -platform::rand();
    Uniform();
}

double Random::Next() { return Uniform(); }

double Random::Uniform()
{
    if (state <= 0 || lastOutput == 0) {
        // A new start: from the magnitude of a non-positive state, else 1.
        std::int64_t start = -static_cast<std::int64_t>(state);
        // The modulus itself would step to 0 and stay there, so the start is held below it.
        state = start < 1 ? 1 : static_cast<int>(start >= kModulus ? kModulus - 1 : start);
        for (int j = kTableSize + 7; j >= 0; --j) {
            state = Step(state);
            if (j < kTableSize) table[j] = state;
        }
        lastOutput = table[0];
    }
    state = Step(state);
    // The previous output picks the slot, 0 to 31, whose value is returned and then replaced by
    // the new state.
    int j = lastOutput / kDivisor;
    lastOutput = table[j];
    table[j] = state;
    double u = kScale * lastOutput;
    return u > kCap ? kCap : u;
}

void Gauss::Reset(int keep)
{
    haveSpare = 0;
    spare = 0.0;
    // With a nonzero keep a running sequence simply continues; only the spare is dropped.
    if (keep == 0) state = -platform::rand();
    Deviate();
}

double Gauss::Next() { return Deviate(); }

double Gauss::Deviate()
{
    if (haveSpare) {
        haveSpare = 0;
        return spare;
    }
    double x, y, r;
    do {
        x = 2.0 * Uniform() - 1.0;
        y = 2.0 * Uniform() - 1.0;
        r = x * x + y * y;
    } while (r >= 1.0 || r == 0.0);
    // Polar method: a point inside the unit circle gives two independent normal values. r = 0 is
    // excluded because of the logarithm and division.
    double f = std::sqrt(-2.0 * std::log(r) / r);
    spare = x * f;
    haveSpare = 1;
    return y * f;
}

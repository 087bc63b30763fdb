#include "simulator/model/resampletimes.h"

#include <algorithm>
#include <cmath>

void ResampleTimes(const std::vector<double>& t, std::vector<double>& positions, double step, double start,
                   double finish)
{
    const long n = static_cast<long>(t.size());
    if (n == 0 || !(step >= 0.0) || !std::isfinite(step)) return;
    const long first = std::upper_bound(t.begin(), t.end(), start) - t.begin();  // first t > start
    if (first == n) return;
    const long e = t[n - 1] - finish <= 1e-13 ? n - 1 : (std::upper_bound(t.begin(), t.end(), finish) - t.begin()) - 1;
    if (e < 0) return;
    if (step == 0.0) {
        for (long j = std::max(first - 1, 0L); j <= e; ++j) positions.push_back(static_cast<double>(j));
        return;
    }
    long j = first;
    for (long k = 0;; ++k) {
        const double s = start + static_cast<double>(k) * step;
        // Also ends a run whose times are not numbers, where j cannot move.
        if (!(s < t[e])) return;
        while (j <= e && t[j] <= s) ++j;
        if (j > e) return;
        if (j == 0) {  // a target before the first sample takes its value
            positions.push_back(0.0);
            continue;
        }
        const double gap = t[j] - t[j - 1];
        positions.push_back(static_cast<double>(j - 1) + (gap > 0.0 ? (s - t[j - 1]) / gap : 0.0));
    }
}

#pragma once
// Fractional sample positions for resampling a recorded run: the whole part
// of a position is a sample index, the fraction how far the value lies
// towards the next sample.

#include <vector>

// Appends the positions of the times start, start + step, ... that lie
// before the last recorded time at or below finish (a last time above
// finish by no more than 1e-13 still counts), interpolated in the ascending
// times. Step 0 cuts instead: the whole positions from the last sample at
// or before start to that last one. A negative or non-finite step appends
// nothing.
void ResampleTimes(const std::vector<double>& times, std::vector<double>& positions, double step, double start,
                   double finish);

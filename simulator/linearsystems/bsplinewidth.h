#pragma once
// The least width of the B-splines that can shape a complementary
// sensitivity T: from the largest amplitude A of T, the smallest amplitude
// B where the phase of -T has a non-positive cosine, and the first
// frequency at which arg(-T) = arccos(-0.0147 A / B), d = 2 pi / omega.

#include <string>

class LinearSystem;

namespace linearsystems {

// 1 with the width and the explaining report; 0 (with the report as far
// as it got) when the response, B or the frequency cannot be found.
int MinimumBSplineWidth(LinearSystem& t, double& width, std::string& report);

}  // namespace linearsystems

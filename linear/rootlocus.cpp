// LinearSystem: root locus, the closed-loop poles of den + K num for K from
// 0 upwards, traced on an adaptive gain grid: the step grows while the
// branches run straight and shrinks, with a step back, when one turns.

#include <algorithm>
#include <cmath>
#include <vector>

#include "linear/internal.h"
#include "linear/linearsystem.h"

using linear_detail::ElementCount;

namespace {

const double kPi = 3.14159265358979323846;

// x reduced by whole multiples of y towards 0, then moved by one more y
// when it is still y/2 or more away from 0: the distance of a turn from
// the nearest multiple of y.
double Wrap(double x, double y)
{
    if (y <= 0.0) return 0.0;
    // With y = pi/2, a turn of 3.1 loses one whole y and becomes 1.529; that is over y/2, so
    // another y is taken off, leaving about -0.042. Reversals and right-angle turns thus count as
    // almost no turn, as does the jump of atan2 between pi and -pi.
    double r = x - std::copysign(std::floor(std::fabs(x / y)) * y, x);
    if (std::fabs(r) >= y / 2.0) r += x > 0.0 ? -y : y;
    return r;
}

// Gives the squared distance, so the factors it is compared with are squares as well: 1e8 here
// means a distance ratio of 1e4.
double Dist2(const Complex& a, const Complex& b)
{
    const double dx = a.re - b.re, dy = a.im - b.im;
    return dx * dx + dy * dy;
}

void DeleteBranches(MyCArray<MyCArray<Complex*>*>& branches)
{
    for (int i = 0; i < branches.GetSize(); ++i) {
        if (!branches.items[i]) continue;
        // The points go first, then the array that holds them, and after the loop the list of now
        // dangling branch pointers.
        branches.items[i]->DeleteAll();
        delete branches.items[i];
    }
    branches.RemoveAll();
}

// A crossing is a change between a zero and a non-zero imaginary part along one branch, in either
// direction. The value recorded is the real part of the first point after the change, so its
// accuracy depends on the gain step there. Two branches that leave the axis together each add an
// entry.
void CollectCrossings(MyCArray<MyCArray<Complex*>*>& branches, MyCArray<double>& crossings)
{
    for (int b = 0; b < branches.GetSize(); ++b) {
        MyCArray<Complex*>& pts = *branches.items[b];
        if (pts.GetSize() < 1) continue;
        bool onAxis = pts.items[0]->im == 0.0;
        for (int j = 1; j < pts.GetSize(); ++j) {
            const bool s = pts.items[j]->im == 0.0;
            if (s != onAxis) {
                crossings.Add(pts.items[j]->re);
                onAxis = s;
            }
        }
    }
}

}  // namespace

int LinearSystem::ClearRootLocusArray(MyCArray<MyCArray<Complex*>*>& branches, MyCArray<double>& gains,
                                      MyCArray<double>& realAxisCrossings)
{
    // CalculateRootLocus empties only the branches and appends to the other two arrays, so arrays
    // that are used again pass through here first.
    DeleteBranches(branches);
    gains.RemoveAll();
    realAxisCrossings.RemoveAll();
    return 1;
}

// Each step solves for the closed-loop poles at gain K, matches them to the branches, and then
// either stores the points or goes back and retries with a smaller step. Each branch holds one
// point per entry of gains, at the same index.
int LinearSystem::CalculateRootLocus(MyCArray<MyCArray<Complex*>*>& branches, MyCArray<double>& gains,
                                     MyCArray<double>& realAxisCrossings)
{
    DeleteBranches(branches);

    // Scales of the open-loop roots, poles first.
    std::vector<Complex> roots;
    for (int i = 0; i < poles.GetSize(); ++i) roots.push_back(*poles.items[i]);
    for (int i = 0; i < zeros.GetSize(); ++i) roots.push_back(*zeros.items[i]);
    double maxMag = 0.0, minMag = 0.0;
    for (std::size_t i = 0; i < roots.size(); ++i) {
        const double m = std::sqrt(roots[i].re * roots[i].re + roots[i].im * roots[i].im);
        if (i == 0 || m > maxMag) maxMag = m;
        if (i == 0 || m < minMag) minMag = m;
    }
    // A root at the origin would give a zero step, and a very small one a needlessly fine grid.
    // With magnitudes 0 and 5, minMag becomes 5e-8. With no roots away from the origin it stays 0
    // and the fixed step 0.01 applies.
    if (minMag == 0.0 || maxMag / minMag > 1e8) minMag = maxMag * 1e-8;
    double dK0 = maxMag == 0.0 ? 0.01 : minMag * 0.01;

    double maxDist2 = 0.0;
    for (std::size_t i = 0; i < roots.size(); ++i)
        for (std::size_t j = i + 1; j < roots.size(); ++j) maxDist2 = std::max(maxDist2, Dist2(roots[i], roots[j]));
    double minDist2 = 0.0;
    for (std::size_t i = 0; i < roots.size(); ++i)
        for (std::size_t j = i + 1; j < roots.size(); ++j) {
            const double d = Dist2(roots[i], roots[j]);
            // Coincident roots, and pairs over 1e4 times closer than the farthest pair, are left
            // out so that they do not set the scale for judging steps.
            if (d > 0.0 && maxDist2 / d < 1e8 && (minDist2 == 0.0 || d < minDist2)) minDist2 = d;
        }
    if (minDist2 == 0.0) minDist2 = maxMag * 0.001;

    const double K0 = GetAdjustedRootLocusGain();
    if (K0 != 0.0) dK0 /= std::fabs(K0);
    // Kmax is not a hard end: beyond it the trace still runs until the branches have stayed
    // straight for several steps.
    double Kmax = maxMag * 500.0;
    if (Kmax == 0.0) Kmax = dK0 * 10000.0;
    if (K0 != 0.0) Kmax /= std::fabs(K0);
    if (dK0 == 0.0) dK0 = maxMag * 0.0001;
    const int nb = poles.GetSize();
    if (nb == 0) return 0;
    // The loop below combines both coefficient arrays index by index, so they must have equal
    // length.
    if (!HasTransferFunction() || ElementCount(numerator) != ElementCount(denominator)) return 0;

    // Cancelled roots: a pole equal to a zero stays a closed-loop pole.
    std::vector<Complex> fixed;
    // A factor shared by num and den is a factor of den + K num for every K, so its root never
    // moves. The marks in paired keep one zero from cancelling two equal poles.
    if (orders[1] != nb) {
        std::vector<bool> paired(zeros.GetSize(), false);
        for (int i = 0; i < nb; ++i) {
            for (int j = 0; j < zeros.GetSize(); ++j) {
                if (paired[j]) continue;
                if (zeros.items[j]->re == poles.items[i]->re && zeros.items[j]->im == poles.items[i]->im) {
                    paired[j] = true;
                    fixed.push_back(*zeros.items[j]);
                    break;
                }
            }
        }
    }
    const int nFixed = static_cast<int>(fixed.size());

    std::vector<Complex> previous(nb), next(nb);
    std::vector<double> lastDir(nb, 0.0), dir(nb, 0.0), d2(nb, 0.0);
    // At K = 0 the closed-loop poles are the open-loop ones, so each branch starts at its pole,
    // matching the gain 0 added below.
    for (int i = 0; i < nb; ++i) {
        MyCArray<Complex*>* branch = new MyCArray<Complex*>();
        branch->SetSize(0, 1024);
        branch->Add(new Complex(*poles.items[i]));
        branches.Add(branch);
        previous[i] = *poles.items[i];
    }
    gains.Add(0.0);

    double K = K0 * 0.001;
    if (K > Kmax * 10000.0) K = Kmax * 9999.0;
    double dK = dK0;
    double firstK = K;
    int counter = 1;
    int straight = 0;
    bool run = true;

    const int count = ElementCount(denominator);
    const double* num = numerator->data;
    const double* den = denominator->data;
    std::vector<double> closedDen(count), closedNum(num, num + count);
    LinearSystem closed;
    std::vector<Complex> candidates;
    std::vector<bool> given, matched;

    while (run && counter < 1000) {
        for (int i = 0; i < count; ++i) closedDen[i] = K * num[i] + den[i];
        if (!closed.SetTransferPolynoms(closedNum.data(), closedDen.data(), count - 1, 0)) {
            // With more than ten steps counted, a failed conversion ends the trace and what was
            // found counts as a result; before that the call fails.
            if (counter > 10) {
                CollectCrossings(branches, realAxisCrossings);
                return 1;
            }
            return 0;
        }
        // The matching needs exactly one candidate per branch; with fewer, a round would find no
        // pair and index with -1.
        if (closed.GetNrPoles() + nFixed != nb) return 0;

        candidates.clear();
        for (int i = 0; i < closed.GetNrPoles(); ++i) candidates.push_back(*closed.poles.items[i]);
        candidates.insert(candidates.end(), fixed.begin(), fixed.end());

        // Greedy matching: the closest pair of a free branch and a free
        // candidate first; ties go to the first branch, then candidate.
        given.assign(candidates.size(), false);
        matched.assign(nb, false);
        for (int round = 0; round < nb; ++round) {
            int bestB = -1, bestC = -1;
            double best = 0.0;
            for (int b = 0; b < nb; ++b) {
                if (matched[b]) continue;
                for (std::size_t c = 0; c < candidates.size(); ++c) {
                    if (given[c]) continue;
                    const double d = Dist2(previous[b], candidates[c]);
                    if (bestB < 0 || d < best) {
                        best = d;
                        bestB = b;
                        bestC = static_cast<int>(c);
                    }
                }
            }
            matched[bestB] = true;
            given[bestC] = true;
            next[bestB] = candidates[bestC];
        }

        double maxStep2 = 0.0;
        for (int b = 0; b < nb; ++b) {
            const double dx = next[b].re - previous[b].re;
            const double dy = next[b].im - previous[b].im;
            d2[b] = dx * dx + dy * dy;
            if (dx == 0.0)
                dir[b] = dy != 0.0 ? kPi / 2.0 : 0.0;
            else
                dir[b] = std::atan2(dy, dx);
            maxStep2 = std::max(maxStep2, d2[b]);
        }

        if (counter == 1) {
            // The first step is accepted only if no pole moved more than about 3 % of the smallest
            // root distance (the square root of 0.001). Otherwise K is cut to a tenth and solved
            // again, and the trace ends if K underflows to zero.
            if (minDist2 > 0.0 && maxStep2 > minDist2 * 0.001) {
                // The first step was too large.
                if (K * 0.1 == 0.0) run = false;
                K *= 0.1;
                continue;
            }
            // This first point is not stored yet. It waits in previous, which rejected steps leave
            // unchanged, until a second step is accepted.
            previous = next;
            lastDir = dir;
            counter = 2;
            firstK = K;
            K += dK;
            continue;
        }

        double maxTurn = -1.0;
        bool smooth = true;
        for (int b = 0; b < nb; ++b) {
            // Branches that moved less than 1 % of the smallest root distance are skipped, as
            // their direction is mostly rounding. If all are skipped, maxTurn stays negative and
            // the step grows.
            if (!(d2[b] > minDist2 * 1e-4)) continue;
            const double turn = std::fabs(Wrap(dir[b] - lastDir[b], kPi / 2.0));
            maxTurn = std::max(maxTurn, turn);
            if (turn > 0.03490658503) smooth = false;
        }
        maxTurn *= 180.0 / kPi;

        // A turn above about 2 degrees rejects the step. Subtracting dK returns to the last
        // accepted gain; a 5 degree turn then halves the step, a 15 degree one cuts it to a fifth.
        // Once dK is down to a hundredth of dK0 the turn is accepted, which ends the retries.
        if (!smooth && dK > dK0 * 0.01) {
            // Step back and approach the turn with a smaller step.
            K -= dK;
            straight = 0;
            dK *= maxTurn <= 10.0 ? 0.5 : 0.2;
            K += dK;
            continue;
        }

        if (counter == 2) {
            for (int b = 0; b < nb; ++b) branches.items[b]->Add(new Complex(previous[b]));
            gains.Add(firstK);  // the gain the first point was found at
            counter = 3;
        }

        for (int b = 0; b < nb; ++b) {
            const double m = std::sqrt(next[b].re * next[b].re + next[b].im * next[b].im);
            // A branch on its way to infinity ends the trace before this point is stored. When all
            // open-loop roots are at the origin the limit is zero, so K must also have passed
            // Kmax.
            if (m > maxMag * 1e6 && (maxMag > 0.0 || K > Kmax)) run = false;
        }
        if (!run) break;

        for (int b = 0; b < nb; ++b) branches.items[b]->Add(new Complex(next[b]));
        gains.Add(K);
        ++counter;
        previous = next;
        lastDir = dir;

        // A turn below 0.05 degrees multiplies the step by 6, below 0.5 by 3, below 1 by 2;
        // anything larger keeps it.
        if (maxTurn < 0.5) {
            dK *= 3.0;
            if (maxTurn < 0.05) {
                // Only nearly straight steps beyond Kmax are counted, and a sharper turn or a step
                // back resets the count. After five of them the next nearly straight step ends the
                // trace, with its point already stored.
                if (straight >= 5) {
                    run = false;
                } else {
                    if (K > Kmax) ++straight;
                    dK *= 2.0;
                }
            }
        } else {
            straight = 0;
            if (maxTurn < 1.0) dK *= 2.0;
        }
        K += dK;
    }

    CollectCrossings(branches, realAxisCrossings);
    return 1;
}

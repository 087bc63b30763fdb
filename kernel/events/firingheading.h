#pragma once
// Where a fired crossing event's signal heads right after its firing. The
// location leaves the signal a hair to either side of 0, and the firing's
// resets may turn it back (a ball's height) or not (sin θ going on): the
// side the signal heads to along the rates after the resets, not the hair,
// is its previous value for the next step, so that a step that ends on the
// other side is a crossing (a bounce within one step) and one that ends
// where the signal was heading is none.

class Simulator;

namespace kernel {

// Probes the signals of the crossing events that have just fired, after the
// resets and before the method's re-initialisation: one Euler step of a tiny
// length along the rates, as an intermediate evaluation, and back. Gives
// each such event its `heading` and `clearAfter` (rstInstruction).
void ProbeFiredHeadings(Simulator& s);

// Before the firing: a crossing event due to fire whose signal, where the
// location placed it a hair past 0, heads back to the side it crossed from
// was carried across by steps that do not resolve the crossing: x' = -sign x
// at x = 0, or Backward Euler's ball past its last bounce, rising as it
// lands. Its firings would pile up there (or its resets turn the ball on
// through the ground): the run ends as where firings pile up.
void CheckDueCrossings(Simulator& s);

}  // namespace kernel

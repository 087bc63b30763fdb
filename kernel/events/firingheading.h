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
// each such event its `heading`, `clearAfter` and `watchHair` (rstInstruction).
void ProbeFiredHeadings(Simulator& s);

// Before the firing, one probe as above for every crossing event:
// - one due to fire whose signal, where the location placed it a hair past
//   0, heads back to the side it crossed from touched 0 and turned back
//   within the location's reach (x' = -sign x at x = 0, a sliding mode, a
//   peak that rises past 0 and back within the event epsilon, Backward
//   Euler's ball carried across while it rises): it does not fire, and the
//   side it heads to is its previous value (rstInstruction::TurnBack);
// - one not due whose signal crosses within the probe ahead is due now too
//   (two events whose crossings fall on one step's end, the reset of the
//   first moving the signal of the second back across 0).
void CheckDueCrossings(Simulator& s);

}  // namespace kernel

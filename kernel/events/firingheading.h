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

// Before the firing: the side the signals of the crossing events due to
// fire head to (`headingBefore`), for ProbeFiredHeadings to compare.
void ProbeDueHeadings(Simulator& s);

}  // namespace kernel

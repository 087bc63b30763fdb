#pragma once
// The "Run Properties" sheet of one simulator: built from the simulator, its
// sampled discrete systems, its solvers and the pages of its method
// containers; applied back in a fixed order when the user confirms.

// 1 when confirmed and applied, 0 when cancelled or for a bad simulator
// handle. endless points at the model's endless flag (shown on the main
// page, written back on OK; may be null); model is kept for the main page's
// buttons. The caller holds the model lock.
int ShowRunPropertiesSheet(int sim, int* endless, int model);

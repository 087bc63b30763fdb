"""CPU seconds per numpy.fft.fft call for each length given, one per line.

The yardstick of fft_bench: the same random complex input, best of five
timed batches so a busy machine disturbs it little.
"""
import sys
import time
import timeit

import numpy as np

rng = np.random.default_rng(1)
for arg in sys.argv[1:]:
    n = int(arg)
    x = rng.uniform(-1, 1, n) + 1j * rng.uniform(-1, 1, n)
    np.fft.fft(x)
    reps = max(1, int(2e6 // n))
    timer = timeit.Timer(lambda: np.fft.fft(x), timer=time.process_time)
    best = min(timer.repeat(number=reps, repeat=5)) / reps
    print(f"{n} {best:.9e}")

#!/usr/bin/env python3
"""Runs the driver on the mass-spring example and compares its CSV with the
closed-form step response of x'' + 0.4 x' + 4 x = 4, x(0) = x'(0) = 0."""
import csv
import math
import os
import subprocess
import sys

# Every program this script starts has a home, configuration folder and
# profile of the script's own, never the user's (scripts/testhome.py).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts"))
import testhome  # noqa: E402

testhome.use_own_home()

driver, model, workdir = sys.argv[1:4]
out = os.path.join(workdir, "massspring_test.csv")
result = subprocess.run([driver, "run", model, "--method", "RungeKutta4", "--step", "0.01",
                         "--finish", "10", "--csv", out], capture_output=True, text=True)
if result.returncode != 0:
    sys.exit(f"driver failed ({result.returncode}): {result.stderr}")

zeta_w = 0.2
wd = math.sqrt(4.0 - zeta_w ** 2)
with open(out) as f:
    rows = list(csv.DictReader(f))
if len(rows) < 1001:
    sys.exit(f"expected at least 1001 samples, got {len(rows)}")
worst = 0.0
for row in rows:
    t = float(row["time"])
    exact = 1.0 - math.exp(-zeta_w * t) * (math.cos(wd * t) + zeta_w / wd * math.sin(wd * t))
    worst = max(worst, abs(float(row["position"]) - exact))
# Runge-Kutta 4 with h = 0.01 on this system: global error of order 1e-9.
if worst > 1e-6:
    sys.exit(f"largest deviation {worst:g} exceeds 1e-6")
print(f"largest deviation {worst:g}")

#!/usr/bin/env python3
"""Writes generated model files (.l) and their experiments (.exp) for benchmarks.

  genmodels.py chain N [--outputs] [--dir DIR] [--finish T] [--step H] [--every T]
  genmodels.py lorenz96 N [--outputs] [--dir DIR] [--finish T] [--step H] [--every T]

chain N:    N masses between two walls, unit masses, springs k = 1 and
            dampers c = 0.1; 2N states (x1, v1, x2, v2, ...); the first mass
            starts displaced by 1. The 100-state chain is "chain 50".
lorenz96 N: dx_i/dt = (x_{i+1} - x_{i-2}) x_{i-1} - x_i + 8, cyclic; x1 starts at
            8.01, the others at 8.
--outputs   adds one output variable per state (p1, p2, ...), copied from it.
The experiment runs RungeKutta4 with step H (default 0.001) from 0 to T
(default 10), one output point every --every (default: H).
Files are named chainN.l / chainN.exp and lorenz96_N.l / lorenz96_N.exp.
"""

import argparse
import os


def fmt(value):
    return repr(float(value)) if value != int(value) else str(int(value))


class ModelText:
    """The sections of a model file, filled by the generators below."""

    def __init__(self, name):
        self.name = name
        self.incond = []
        self.states = []
        self.rates = []
        self.outputs = []
        self.unnamed = 0
        self.dynamic = []
        self.output_code = []
        self.initial = []

    def temp(self):
        self.unnamed += 1
        return "U%d" % (self.unnamed - 1)

    def add_outputs(self):
        for i, state in enumerate(self.states):
            self.outputs.append("p%d" % (i + 1))
            self.output_code.append("mov V%d s%d" % (i, i))

    def model(self):
        def section(header, names):
            lines = ["%s %d" % (header, len(names))]
            lines += ["#real %s" % n if n else "#real" for n in names]
            return lines

        lines = ["Model %s version 1" % self.name, "#DParam 0"]
        lines += section("#DIncond", self.incond)
        lines += section("#DVariable", self.outputs)
        lines += section("#Dstate_ind", self.states)
        lines += section("#DRate_ind", self.rates)
        lines += section("#DUnnamed", [""] * self.unnamed)
        lines += ["#Edynamic %d" % len(self.dynamic)] + self.dynamic
        if self.output_code:
            lines += ["#Eoutputs %d" % len(self.output_code)] + self.output_code
        return "\n".join(lines) + "\n"


def chain(n):
    m = ModelText("chain")
    for i in range(1, n + 1):
        m.incond += ["x%d_0" % i, "v%d_0" % i]
        m.states += ["x%d" % i, "v%d" % i]
        m.rates += ["dx%d" % i, "dv%d" % i]
        m.initial += [1.0 if i == 1 else 0.0, 0.0]
    for i in range(n):
        x, v = 2 * i, 2 * i + 1
        m.dynamic.append("mov R%d s%d" % (x, v))
        # Spring forces from both neighbours; the walls sit at 0.
        left = "s%d" % (x - 2) if i > 0 else "0"
        right = "s%d" % (x + 2) if i < n - 1 else "0"
        around, twice, stretch, spring, damping = (m.temp() for _ in range(5))
        m.dynamic += [
            "add %s %s %s" % (around, left, right),
            "add %s s%d s%d" % (twice, x, x),
            "sub %s %s %s" % (stretch, around, twice),
            "mul %s %s 1" % (spring, stretch),
            "mul %s s%d -0.1" % (damping, v),
            "add R%d %s %s" % (v, spring, damping),
        ]
    return m


def lorenz96(n):
    if n < 4:
        raise SystemExit("lorenz96 needs at least 4 states")
    m = ModelText("lorenz")
    for i in range(1, n + 1):
        m.incond.append("x%d_0" % i)
        m.states.append("x%d" % i)
        m.rates.append("dx%d" % i)
        m.initial.append(8.01 if i == 1 else 8.0)
    for i in range(n):
        diff, product, less = m.temp(), m.temp(), m.temp()
        m.dynamic += [
            "sub %s s%d s%d" % (diff, (i + 1) % n, (i - 2) % n),
            "mul %s %s s%d" % (product, diff, (i - 1) % n),
            "sub %s %s s%d" % (less, product, i),
            "add R%d %s 8" % (i, less),
        ]
    return m


def experiment(m, finish, step, every):
    initial = "".join('"%s"\t%s\n' % (name, fmt(v)) for name, v in zip(m.incond, m.initial))
    methods = [
        ("Euler", "\t%s" % fmt(step)),
        ("AdamsBashforth", "\t%s" % fmt(step)),
        ("RungeKutta2", "\t%s" % fmt(step)),
        ("RungeKutta4", "\t%s" % fmt(step)),
        ("RungeKutta8", "\t0\t0.001\t0\t1\t1e-06\t1e-06\nSafetyFactor\t0.9\nFactor1\t0.33\nFactor2\t6\n"
         "Beta\t0\nUseMaxNrSteps\t0\nMaxNrSteps\t100000\nUseStiffnessDetection\t0\n"
         "MaxNrStiffnessSteps\t1000\nEndRungeKutta8"),
        ("RungeKuttaFehlberg", "\t0\t0.001\t0\t1\t1e-06\t1e-06"),
        ("BackwardEuler", "\t1e-05\t1e-05\t1e-05\t1e-05\t%s\t1" % fmt(step)),
        ("VodeAdams", "\t0\t0.001\t0\t1\t1e-06\t1e-06"),
        ("BDFMethod", "\t1e-05\t1e-05\t1e-05\t1e-05\t0\t0.001\t0\t1\t0\t0\t0\t1"),
        ("MeBDFiMethod", "\t1e-05\t1e-05\t1e-05\t1e-05\t0\t0.001\t0\t1\t0\t0\t0\t1"),
    ]
    method_text = "".join("%s\n%s\n" % row for row in methods)
    return (
        "[Version]\nVersionNumber\t3.3\n\n[Parameters]\n\n[Favorites]\n\n[Input Probes]\n\n"
        "[Output Probes]\n\n[Frequency Responses]\n0\n\n[Units]\n\n"
        "[Initial Values]\n" + initial + "\n"
        "[Plot Specifications]\n1\n\"time\"\n0\n\n"
        "[Run Specifications]\nStartTime\t0\nFinishTime\t%s\nWarp\t0\nOutputAfterEach\t0\n"
        "OutputAfterEachTime\t%s\nEventEpsilon\t1e-06\nAlgebraicTolerance\t1e-07\n"
        "SteadyStateAnalysis\t0\n10\n" % (fmt(finish), fmt(every)) + method_text +
        "3\nEndlessSimulation\t0\n\n[BreakPoints]\n0\n")


def main():
    parser = argparse.ArgumentParser(description="Writes generated benchmark models.")
    parser.add_argument("kind", choices=["chain", "lorenz96"])
    parser.add_argument("n", type=int)
    parser.add_argument("--outputs", action="store_true")
    parser.add_argument("--dir", default=".")
    parser.add_argument("--finish", type=float, default=10.0)
    parser.add_argument("--step", type=float, default=0.001)
    parser.add_argument("--every", type=float, default=None)
    args = parser.parse_args()
    if args.n < 1:
        raise SystemExit("N must be positive")
    m = chain(args.n) if args.kind == "chain" else lorenz96(args.n)
    if args.outputs:
        m.add_outputs()
    base = "chain%d" % args.n if args.kind == "chain" else "lorenz96_%d" % args.n
    os.makedirs(args.dir, exist_ok=True)
    with open(os.path.join(args.dir, base + ".l"), "w") as f:
        f.write(m.model())
    with open(os.path.join(args.dir, base + ".exp"), "w") as f:
        f.write(experiment(m, args.finish, args.step, args.every or args.step))
    print(os.path.join(args.dir, base + ".l"))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Independent check of the generated profile equations.

Reads cases written by the tests: a profile's equations (preamble and
if/else chains for fu, dfu, d2fu), its shape parameters and the shape
factors the wizard computes. Each chain is translated to Python and run;
the script then checks, with nothing but the standard library:
  - fu(0) = 0 and fu(1) = 1;
  - dfu is the derivative of fu, d2fu that of dfu (central differences);
  - fu and dfu are continuous, and d2fu too where the jerk is bounded;
  - the largest velocity, acceleration and jerk, the initial jerk and the
    crossover jerk (at u = 0.5) equal the factors.
Prints one line per failure and exits with 1 when there was any.

Case file:
  CASE <name>
  PARAMS CV <v> CA <v> alpha <v> n <v> BB <v> BM <v>
  FACTORS <Fv> <Fa> <Fj> <Fi> <Fc> <signed>   (values above 1e250:
      unbounded; Fj is the largest jerk magnitude, or the largest signed
      jerk when <signed> is 1)
  <equation lines>
  END
"""
import math
import sys

UNBOUNDED = 1e250


def translate(lines):
    out, depth = [], 0
    for raw in lines:
        line = raw.strip()
        if not line or line.startswith("//"):
            continue
        if line.startswith("if ") and line.endswith(" then"):
            out.append("    " * depth + "if " + expr(line[3:-5]) + ":")
            depth += 1
        elif line == "else":
            out.append("    " * (depth - 1) + "else:")
        elif line == "end;":
            depth -= 1
        else:
            name, value = line.rstrip(";").split("=", 1)
            out.append("    " * depth + name.strip() + " = " + expr(value))
    return "\n".join(out)


def expr(text):
    return text.replace("^", "**").replace("arctan", "atan")


def evaluator(code, params):
    # The equations are declarative: a statement may use a name that a
    # later one defines (fu = H*a_max/CY before the chain for H). Each
    # top-level statement runs as soon as the names it needs exist.
    chunks = []
    for line in code.split("\n"):
        if not line.startswith(" ") and not line.startswith("else"):
            chunks.append([])
        chunks[-1].append(line)
    compiled = [compile("\n".join(c), "<profile>", "exec") for c in chunks]

    def at(u):
        names = dict(params)
        names.update(u=u, sin=math.sin, cos=math.cos, sqrt=math.sqrt, atan=math.atan)
        pending = list(compiled)
        while pending:
            waiting = []
            for chunk in pending:
                try:
                    exec(chunk, names)
                except NameError:
                    waiting.append(chunk)
            if len(waiting) == len(pending):
                raise NameError("undefined names in the equations")
            pending = waiting
        return names.get("fu"), names.get("dfu"), names.get("d2fu")

    return at


def close(a, b, rel, absolute=1e-6):
    return abs(a - b) <= absolute + rel * abs(b)


def check(name, params, factors, lines, failures):
    fv, fa, fj, fi, fc, signed = factors
    at = evaluator(translate(lines), params)

    def fail(text):
        failures.append(f"{name}: {text}")

    if not close(at(0.0)[0], 0.0, 0, 1e-9):
        fail(f"fu(0) = {at(0.0)[0]}")
    if not close(at(1.0)[0], 1.0, 0, 1e-7):
        fail(f"fu(1) = {at(1.0)[0]}")

    # Derivatives by central differences at points off the joins.
    h = 1e-6
    for i in range(997):
        u = (i + 0.3713) / 997
        f0, d0, a0 = at(u)
        df = (at(u + h)[0] - at(u - h)[0]) / (2 * h)
        da = (at(u + h)[1] - at(u - h)[1]) / (2 * h)
        if not close(df, d0, 1e-4, 1e-4):
            fail(f"dfu({u:.4f}) = {d0}, fu' = {df}")
            break
        if not close(da, a0, 1e-4, 1e-3):
            fail(f"d2fu({u:.4f}) = {a0}, dfu' = {da}")
            break

    # Samples over the rise: maxima and continuity.
    count = 20000
    du = 1.0 / count
    samples = [at(i * du) for i in range(1, count)]
    jerks = [(samples[i + 1][2] - samples[i - 1][2]) / (2 * du) for i in range(1, len(samples) - 1)]
    vmax = max(s[1] for s in samples)
    amax = max(s[2] for s in samples)
    if not close(vmax, fv, 1e-3):
        fail(f"largest velocity {vmax}, Fv {fv}")
    if fa < UNBOUNDED and not close(amax, fa, 2e-3):
        fail(f"largest acceleration {amax}, Fa {fa}")
    if fj < UNBOUNDED:
        jmax = max(jerks) if signed else max(abs(j) for j in jerks)
        if not close(jmax, fj, 1e-2, 1e-2):
            fail(f"largest jerk {jmax}, Fj {fj}")
    if fi < UNBOUNDED:
        first = (at(2e-7)[2] - at(1e-7)[2]) / 1e-7
        if not close(first, fi, 1e-3, 1e-2):
            fail(f"initial jerk {first}, Fi {fi}")
    if fc < UNBOUNDED:
        mid = (at(0.5 + 1e-6)[2] - at(0.5 - 1e-6)[2]) / 2e-6
        if not close(mid, fc, 1e-3, 1e-3):
            fail(f"crossover jerk {mid}, Fc {fc}")
    for i in range(1, len(samples)):
        (f0, d0, a0), (f1, d1, a1) = samples[i - 1], samples[i]
        if abs(f1 - f0) > 1.5 * abs(fv) * du + 1e-9:
            fail(f"position jumps at u = {i * du:.5f}")
            break
        if fa < UNBOUNDED and abs(d1 - d0) > 1.5 * abs(fa) * du + 1e-9:
            fail(f"velocity jumps at u = {i * du:.5f}")
            break
        if fj < UNBOUNDED and abs(a1 - a0) > 3 * max(abs(fj), abs(fi), abs(fc)) * du + 1e-6:
            fail(f"acceleration jumps at u = {i * du:.5f}")
            break


def main(path):
    failures, cases = [], 0
    with open(path, encoding="ascii") as f:
        lines = f.read().split("\n")
    i = 0
    while i < len(lines):
        if not lines[i].startswith("CASE "):
            i += 1
            continue
        name = lines[i][5:]
        words = lines[i + 1].split()[1:]
        params = {words[k]: float(words[k + 1]) for k in range(0, len(words), 2)}
        factors = [float(v) for v in lines[i + 2].split()[1:]]
        j = i + 3
        while lines[j] != "END":
            j += 1
        check(name, params, factors, lines[i + 3:j], failures)
        cases += 1
        i = j + 1
    for failure in failures:
        print(failure)
    print(f"{cases} cases, {len(failures)} failures")
    return 1 if failures or cases == 0 else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))

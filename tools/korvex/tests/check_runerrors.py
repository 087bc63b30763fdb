#!/usr/bin/env python3
"""Runs that an instruction's run error ends, through the driver: a table
look-up (a column beyond the file's), a failed "plf" check and a domain
error, each in the input, dynamic and output list, and once in the
evaluation of an event's firing, interpreted and with --warp. Each exits 1
with its error, and its CSV holds whole rows only: it ends with the last
point whose evaluation was completed, never with a row of the evaluation
that met the error (whose variables after the failing instruction would hold
the values of an earlier one).

The model (Euler, step 0.5, x' = 1 from 0) computes in one list, from the
time t of the list's evaluation: a = column 1 of a table (1 + t), b = 2 t and
c = x; the error maker fails once t > 2.25. In a whole row a = 1 + c and
b = 2 c, and c is the row's time (the input list runs at a step's start, so
its row at time T holds the values of T - 0.5 after the first row).

usage: check_runerrors.py KORVEX WORKDIR"""
import os
import sys

from driverchecks import check, finish, folder_files, rows_of, runner

driver, workdir = sys.argv[1:3]
folder = os.path.join(workdir, "runerrors")
os.makedirs(folder, exist_ok=True)
write, fresh = folder_files(folder)
run = runner(driver)

write("cols.txt", "0 1 10\n1 2 20\n2 3 30\n3 4 40\n4 5 50\n")
experiment = write("m.exp", "[Parameters]\n\"table\"\t\"cols.txt\"\n\n[Run Specifications]\nStartTime\t0\n"
                            "FinishTime\t4\n1\nEuler\n\t0.5\n0\n")

# U1 is 1 once the time passes 2.25, else 0; each maker fails when it is 1.
MAKERS = {
    "table": (["mul U2 U1 4", "add U2 U2 1", "inp V0 P0 U2"], "where column 5 is asked for"),
    "plf": (["mul U2 U1 10", "add U2 U2 1", "plf U2 1 3", "inp V0 P0 1"],
            "index is 11, and should be between 1 and 3"),
    "domain": (["mul U2 U1 -2", "add U2 U2 1", "log U3 U2", "inp V0 P0 1"],
               "bad argument for log instruction"),
}
WITNESSES = ["mul V1 U0 2", "mov V2 s0"]
HEADER = ["Model failing version 1", "#DParam 1", "#string table", "#DIncond 1", "#real x0", "#DVariable 3",
          "#real a", "#real b", "#real c", "#Dstate_ind 1", "#real x", "#DRate_ind 1", "#real dx",
          "#DUnnamed 4", "#real", "#real", "#real", "#real"]


def model(name, sections):
    lines = list(HEADER)
    for section in ("Einputs", "Edynamic", "Eoutputs"):
        if sections.get(section):
            lines += [f"#{section} {len(sections[section])}"] + sections[section]
    return write(f"{name}.l", "\n".join(lines) + "\n")


def whole_rows(rows, lag, what):
    """Every row whole: a, b and c from one evaluation, at the row's time
    (less the lag after the first row)."""
    for row in rows:
        t, a, b, c = (float(row[k]) for k in ("time", "a", "b", "c"))
        at = max(t - lag, 0.0)
        check(a == 1 + c and b == 2 * c and c == at,
              f"{what}: the row at time {row['time']} is not whole: a {row['a']}, b {row['b']}, c {row['c']}")


def judge(path, args, said, last, lag, what):
    out = fresh(f"{os.path.basename(path)[:-2]}{'_warp' if args else ''}.csv")
    r = run("run", path, "--experiment", experiment, "--csv", out, "--quiet", *args)
    check(r.returncode == 1, f"{what}: exits {r.returncode}: {r.stderr[-300:]}")
    check(said in r.stderr, f"{what}: says nothing of {said!r}: {r.stderr[-300:]}")
    rows = rows_of(out)
    if not rows:
        check(False, f"{what}: no rows")
        return
    whole_rows(rows, lag, what)
    check(float(rows[-1]["time"]) == last, f"{what}: the last row is at {rows[-1]['time']}, not at {last}")


for kind, (maker, said) in MAKERS.items():
    for section in ("Einputs", "Edynamic", "Eoutputs"):
        body = ["tim U0", "tgt U1 U0 2.25"] + maker + WITNESSES
        sections = {"Edynamic": ["mov R0 1"]}
        sections[section] = sections.get(section, []) + body
        path = model(f"{kind}_{section[1:]}", sections)
        # The input list fails at the start of the step from 2.5, whose row
        # at 2.5 its output list completed; the others fail at 2.5 itself.
        last, lag = (2.5, 0.5) if section == "Einputs" else (2.0, 0.0)
        for args in ([], ["--warp"]):
            judge(path, args, said, last, lag, f"{kind} in {section} {' '.join(args)}")

# An event at 2.25 whose pulse makes the look-up fail: the evaluation after
# its firing meets the error, and the point before the firing (the step's
# end at 2.25) is the last row, once.
event = model("table_event", {"Edynamic": ["mov R0 1", "timeEvent U1 2.25", "tim U0"] + MAKERS["table"][0] +
                              WITNESSES})
for args in ([], ["--warp"]):
    what = f"table in an event's firing {' '.join(args)}"
    judge(event, args, MAKERS["table"][1], 2.25, 0.0, what)
    rows = rows_of(os.path.join(folder, f"table_event{'_warp' if args else ''}.csv"))
    check([row["time"] for row in rows].count("2.25") == 1, f"{what}: rows at 2.25: {[row['time'] for row in rows]}")

finish("run errors end with whole rows")

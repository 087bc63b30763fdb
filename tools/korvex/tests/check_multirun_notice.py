#!/usr/bin/env python3
"""The driver makes single runs: with an experiment whose [Multiple Run
Specifications] varies parameters, `korvex run` makes one run and says on
one line of standard error that the series is not run and how a program
runs it; an experiment whose section varies nothing (as every written
experiment has one) gets no such line; `korvex run --help` says it too.

usage: check_multirun_notice.py KORVEX MODEL EXPERIMENT WORKDIR"""
import os
import sys

from driverchecks import check, finish, folder_files, rows_of, runner

driver, model, experiment, workdir = sys.argv[1:5]
run = runner(os.path.abspath(driver))
folder = os.path.join(workdir, "multirun_notice")
os.makedirs(folder, exist_ok=True)
write, fresh = folder_files(folder)

base = open(experiment).read()
series = """[Multiple Run Specifications]
Steps	3
JoinParameterVariation	1
MultipleRunType	MultipleRun
OptimizationVariable	"T"
ResultVarUsage	0
NumberOfVariables	1
"k"	0.1	0.5	linear	uniform	0.3	0.1	1
NominalValue	0.5
"""
if "[Multiple Run Specifications]" in base:
    start = base.index("[Multiple Run Specifications]")
    end = base.find("\n\n", start)
    sweep = base[:start] + series + (base[end + 1:] if end >= 0 else "")
else:
    sweep = base.rstrip("\n") + "\n\n" + series

def notices(stderr):
    return [line for line in stderr.splitlines() if "StartMultipleRunSimulation" in line]


for name, text, expected in (("sweep.exp", sweep, 1), ("plain.exp", base, 0)):
    exp = write(name, text)
    csv = fresh(name + ".csv")
    r = run("run", model, "--experiment", exp, "--csv", csv, "--quiet")
    check(r.returncode == 0, f"{name}: exits {r.returncode}: {r.stderr[-300:]}")
    lines = notices(r.stderr)
    check(len(lines) == expected, f"{name}: {len(lines)} lines on the series, expected {expected}: {r.stderr[-500:]}")
    if lines:
        check("multiple run" in lines[0] and "korvex run does not run" in lines[0] and name in lines[0],
              f"{name}: the line does not say what is not run: {lines[0]}")
    if r.returncode == 0:
        check(len(rows_of(csv)) > 1, f"{name}: the single run wrote no rows")

h = run("run", "--help")
check(h.returncode == 0 and "single runs only" in h.stdout and "StartMultipleRunSimulation" in h.stdout,
      "korvex run --help does not say that the driver makes single runs only")

finish("korvex run says once that it makes single runs when an experiment describes a series")

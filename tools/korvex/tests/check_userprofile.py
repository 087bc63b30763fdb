#!/usr/bin/env python3
"""The suite's results do not depend on the profile of the user who runs
it. A user's home and configuration folder hold a profile full of slips
(lines without a key, an empty section header, keys without a name, a key
given twice): the driver, run as the user runs it, does read it and says
so; the driver's checks of the command line and of how runs end (which
once failed on such a profile) and a test program's own look at its
environment pass all the same with HOME, XDG_CONFIG_HOME and
KORVEX_PROFILE pointing at it; and the user's profile is left as it was.

usage: check_userprofile.py KORVEX MODEL EXAMPLE_EXP COOLING_MODEL COOLING_EXP PLATFORM_TESTS WORKDIR"""
import os
import shutil
import subprocess
import sys

from driverchecks import check, finish

driver, model, example, cooling, cooling_exp, platform_tests, workdir = sys.argv[1:8]
here = os.path.dirname(os.path.abspath(__file__))

# The user's home, made afresh: the profile where the system looks for it,
# and KORVEX_PROFILE naming it too (a user may set it).
user = os.path.join(workdir, "userprofile")
shutil.rmtree(user, ignore_errors=True)
config = os.path.join(user, "home", ".config")
profile = os.path.join(config, "Korvex", "version 3.3.ini")
os.makedirs(os.path.dirname(profile))
SLIPS = ("a line before any section\n"
         "[GenSimProps]\n"
         "UpdateAfterNPoints\n"
         "=v\n"
         "ClearVarsAtStart=1\n"
         "ClearVarsAtStart=0\n"
         "[]\n"
         "=v\n"
         "no key here\n"
         "[Settings\n"
         "x=1\n"
         "\n"
         "after an empty line\n")
with open(profile, "w") as f:
    f.write(SLIPS)
user_env = dict(os.environ, HOME=os.path.join(user, "home"), XDG_CONFIG_HOME=config, KORVEX_PROFILE=profile)
for name in ("XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"):
    user_env.pop(name, None)


def as_the_user(args, timeout=1800):
    return subprocess.run(args, env=user_env, capture_output=True, text=True, timeout=timeout)


# The slips are seen: a run in the user's own environment warns about the
# profile (so the checks below run where the user's settings would reach
# them).
r = as_the_user([driver, "run", model, "--finish", "1", "--quiet", "--csv", os.path.join(workdir, "up_run.csv")])
check(r.returncode == 0 and "profile" in r.stderr,
      f"the driver run as the user does not read the user's profile: exits {r.returncode}, says {r.stderr[-300:]!r}")

# The checks pass all the same.
os.makedirs(os.path.join(workdir, "up_commandline"), exist_ok=True)
os.makedirs(os.path.join(workdir, "up_runends"), exist_ok=True)
for what, args in (
        ("korvex.commandline", [sys.executable, "-B", os.path.join(here, "check_commandline.py"), driver, model,
                                example, os.path.join(workdir, "up_commandline"), "--without-large-model"]),
        ("korvex.runends", [sys.executable, "-B", os.path.join(here, "check_runends.py"), driver, cooling,
                            cooling_exp, os.path.join(workdir, "up_runends")]),
        ("the test process's environment",
         [platform_tests, "--gtest_filter=ProcessTempDir.*"])):
    r = as_the_user(args)
    check(r.returncode == 0, f"{what} fails with the user's profile full of slips: exits {r.returncode}: "
                             f"{(r.stdout + r.stderr)[-1200:]}")

with open(profile) as f:
    check(f.read() == SLIPS, "a check wrote into the user's profile")
check(sorted(os.listdir(config)) == ["Korvex"] and os.listdir(os.path.dirname(profile)) == ["version 3.3.ini"],
      f"a check wrote into the user's configuration folder: {sorted(os.listdir(config))}")
shutil.rmtree(user, ignore_errors=True)
finish("the checks pass beside a user's profile full of slips, which stays as it was")

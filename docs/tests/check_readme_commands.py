#!/usr/bin/env python3
"""README.md as a new user follows it in a fresh checkout: every `korvex
...` command line of its command-line driver section is run as written, in
a folder that holds nothing but a copy of examples/ (no out/ folder, no
output of an earlier run), with `korvex` the driver just built. Each must
exit with 0; a command that names a --csv or --plot file must have written
it.

usage: check_readme_commands.py KORVEX README SOURCE_DIR WORKDIR"""
import os
import re
import shlex
import shutil
import subprocess
import sys

# Every program this script starts has a home, configuration folder and
# profile of the script's own, never the user's (scripts/testhome.py).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import testhome  # noqa: E402

testhome.use_own_home()

driver, readme, source, workdir = sys.argv[1:5]
driver = os.path.abspath(driver)
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


text = open(readme).read()
start = text.find("### The command-line driver")
end = text.find("\n## ", start)
section = text[start:end] if start >= 0 else ""
# Every whole command line: not a form with MODEL or FILE to fill in, nor
# the bare name of the command in a sentence.
commands = [c for c in re.findall(r"`(korvex [^`]+)`", section)
            if len(c.split()) > 2 or c.split()[1].startswith("--")]
commands = [c for c in commands if "MODEL" not in c and "FILE" not in c]
check(start >= 0, "README.md has no section on the command-line driver")
check(len(commands) >= 8, f"README.md's driver section has {len(commands)} command lines to run: {commands}")

folder = os.path.join(workdir, "readme_checkout")
shutil.rmtree(folder, ignore_errors=True)
os.makedirs(folder)
shutil.copytree(os.path.join(source, "examples"), os.path.join(folder, "examples"))

for command in commands:
    # The line as a shell runs it, with the driver of this build for `korvex`.
    line = shlex.quote(driver) + command[len("korvex"):]
    r = subprocess.run(line, shell=True, cwd=folder, capture_output=True, text=True, timeout=300)
    if not check(r.returncode == 0, f"{command!r} exits {r.returncode}: {r.stderr[-400:]}"):
        continue
    words = shlex.split(command.split(">")[0])
    for option in ("--csv", "--plot", "--write"):
        if option in words:
            name = words[words.index(option) + 1]
            check(name == "-" or os.path.getsize(os.path.join(folder, name)) > 0,
                  f"{command!r} did not write {name}")
    if ">" in command:
        name = command.split(">")[1].strip()
        check(os.path.getsize(os.path.join(folder, name)) > 0, f"{command!r} wrote nothing to {name}")

for f in failures:
    print("FAIL:", f, file=sys.stderr)
if failures:
    sys.exit(1)
print(f"the {len(commands)} driver commands of README.md run as written in a fresh copy")

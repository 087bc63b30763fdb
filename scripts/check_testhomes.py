#!/usr/bin/env python3
"""Every test that ctest runs has a home, configuration folders and a
profile of its own in the build tree (cmake/KorvexTestHomes.cmake), never
the user's: read from ctest's own list of the tests and their properties.

usage: check_testhomes.py CTEST BUILD_DIR"""
import json
import os
import subprocess
import sys

ctest, build = sys.argv[1:3]
homes = os.path.realpath(os.path.join(build, "testhomes"))
NAMES = ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "KORVEX_PROFILE")

listed = subprocess.run([ctest, "--show-only=json-v1"], cwd=build, capture_output=True, text=True, timeout=600)
if listed.returncode != 0:
    sys.exit(f"ctest --show-only fails: {listed.stderr[-500:]}")
tests = json.loads(listed.stdout)["tests"]
failures = []
for test in tests:
    # A program not built yet stands as a placeholder that fails by itself.
    if test["name"].endswith("_NOT_BUILT"):
        continue
    env = {}
    for prop in test.get("properties", []):
        if prop["name"] == "ENVIRONMENT":
            env = dict(entry.split("=", 1) for entry in prop["value"])
    for name in NAMES:
        value = env.get(name)
        if value is None or not os.path.realpath(value).startswith(homes + os.sep):
            failures.append(f"{test['name']}: {name} is {value!r}, not a folder of its own under {homes}")
for f in failures[:50]:
    print("FAIL:", f, file=sys.stderr)
if failures:
    sys.exit(f"{len(failures)} of {len(tests)} tests would see the user's home or profile")
if len(tests) < 100:
    sys.exit(f"ctest lists only {len(tests)} tests")
print(f"{len(tests)} tests, each with a home and profile of its own")

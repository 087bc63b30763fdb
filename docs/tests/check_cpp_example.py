#!/usr/bin/env python3
"""docs/examples/runmodel built against the installation as docs/libraries.md
says, once with find_package and once with pkg-config, and run on the
cooling example: the recorded T against time must follow the closed form.

usage: check_cpp_example.py PREFIX EXAMPLES_DIR WORKDIR CXX CMAKE"""
import os
import sys

from examplechecks import check, check_cooling, cmake_build, finish, run, work_folder

prefix, examples, workdir, cxx, cmake = sys.argv[1:6]
folder = work_folder(workdir, "cpp_example", examples)


def runs(program, what):
    r = run([program, "cooling.l", "cooling.exp", "T"], cwd=folder)
    if not check(r.returncode == 0, f"{what}: runmodel exits {r.returncode}: {r.stderr[-400:]}"):
        return
    rows = [tuple(float(v) for v in line.split("\t")) for line in r.stdout.splitlines()]
    check_cooling(rows, what)


build = os.path.join(folder, "cmake-build")
if cmake_build(cmake, os.path.join(examples, "runmodel"), build, prefix, [f"-DCMAKE_CXX_COMPILER={cxx}"]):
    runs(os.path.join(build, "runmodel"), "find_package")

env = dict(os.environ, PKG_CONFIG_PATH=os.path.join(prefix, "lib", "pkgconfig"))
r = run(["pkg-config", "--cflags", "--libs", "korvex-simulator"], env=env)
if check(r.returncode == 0, f"pkg-config korvex-simulator: {r.stderr}"):
    program = os.path.join(folder, "runmodel-pc")
    r = run([cxx, "-std=c++20", os.path.join(examples, "runmodel", "runmodel.cpp"), *r.stdout.split(), "-o", program])
    if check(r.returncode == 0, f"building with pkg-config: {r.stderr[-600:]}"):
        runs(program, "pkg-config")

finish("docs/examples/runmodel runs the cooling example through find_package and pkg-config")

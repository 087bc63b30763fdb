#!/usr/bin/env python3
"""docs/examples/convertmodel, a C program, built against the installation
as docs/libraries.md says, once with find_package and once with pkg-config,
and run on docs/examples/pump.sf3. Before that, every installed header that
declares C functions (an extern "C" block) is compiled as C on its own.

usage: check_c_example.py PREFIX EXAMPLES_DIR WORKDIR CC CMAKE"""
import os
import re
import shutil
import sys

from examplechecks import check, cmake_build, finish, run

prefix, examples, workdir, cc, cmake = sys.argv[1:6]
folder = os.path.join(workdir, "c_example")
shutil.rmtree(folder, ignore_errors=True)
os.makedirs(folder)
include_root = os.path.join(prefix, "include", "korvex")
strict = ["-std=c11", "-Wall", "-Wextra", "-Wstrict-prototypes", "-pedantic", "-Werror"]


c_headers = []
texts = {}
for root, _, files in os.walk(include_root):
    for name in files:
        path = os.path.join(root, name)
        if name.endswith(".h"):
            texts[os.path.relpath(path, include_root)] = open(path, encoding="utf-8").read()
for header, text in texts.items():
    if re.search(r'extern\s+"C"\s*\{', text):
        c_headers.append(header)

# Functions declared with C linkage one by one (extern "C", or a macro that
# stands for it, such as the main library's export mark) are called from C
# too: an empty list of parameters there declares no prototype, which
# -Wstrict-prototypes refuses. Each must say (void).
c_marks = set(re.findall(r'#\s*define\s+(\w+)\s+extern\s+"C"', "\n".join(texts.values()))) | {'extern "C"'}
mark = "|".join(re.escape(m) for m in sorted(c_marks))
unprototyped = []
for header, text in sorted(texts.items()):
    for m in re.finditer(rf'^\s*(?:{mark})\b[^;{{}}()]*?\b(\w+)\s*\(\s*\)\s*;', text, re.M):
        unprototyped.append(f"{header}: {m.group(1)}()")
check(not unprototyped, "installed C declarations without a prototype (write (void)): " + ", ".join(unprototyped))
check(len(c_headers) >= 10, f"only {len(c_headers)} installed headers declare C functions: {c_headers}")
for header in sorted(c_headers):
    source = os.path.join(folder, "header.c")
    with open(source, "w") as f:
        f.write(f'#include "{header}"\n')
    r = run([cc, *strict, f"-I{include_root}", "-fsyntax-only", source])
    check(r.returncode == 0, f"{header} does not compile as C: {r.stderr[-600:]}")


def runs(program, what):
    r = run([program, os.path.join(examples, "pump.sf3")])
    if not check(r.returncode == 0, f"{what}: convertmodel exits {r.returncode}: {r.stderr[-400:]}"):
        return
    for line in ("type pump", "p.f = p.e / R;", "q = p.f;", "implementation_end;"):
        check(line in r.stdout, f"{what}: no line {line!r} in the converted model:\n{r.stdout}")
    r = run([program, os.path.join(folder, "none.sf3")])
    check(r.returncode == 0 and "implementation_end;" in r.stdout,
          f"{what}: a missing file gives an empty model ({r.returncode}): {r.stdout}{r.stderr[-400:]}")


build = os.path.join(folder, "cmake-build")
if cmake_build(cmake, os.path.join(examples, "convertmodel"), build, prefix,
               [f"-DCMAKE_C_COMPILER={cc}", "-DCMAKE_C_FLAGS=" + " ".join(strict[1:])]):
    runs(os.path.join(build, "convertmodel"), "find_package")

env = dict(os.environ, PKG_CONFIG_PATH=os.path.join(prefix, "lib", "pkgconfig"))
r = run(["pkg-config", "--cflags", "--libs", "korvex-compatibility"], env=env)
if check(r.returncode == 0, f"pkg-config korvex-compatibility: {r.stderr}"):
    program = os.path.join(folder, "convertmodel-pc")
    r = run([cc, *strict, os.path.join(examples, "convertmodel", "convertmodel.c"), *r.stdout.split(), "-o", program])
    if check(r.returncode == 0, f"building with pkg-config: {r.stderr[-600:]}"):
        runs(program, "pkg-config")

finish(f"{len(c_headers)} installed headers compile as C; docs/examples/convertmodel converts the pump example "
       "through find_package and pkg-config")

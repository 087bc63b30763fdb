#!/usr/bin/env python3
"""docs/examples/frontend built against the installation and run as
docs/libraries.md says: without a display it must say why and exit with 1;
on a desktop of its own (Xvfb) its sheet must appear and, closed with
Escape as a person would, end the program with "Cancel".

usage: check_frontend_example.py PREFIX EXAMPLES_DIR WORKDIR CXX CMAKE"""
import os
import shutil
import subprocess
import sys

from examplechecks import check, finish

prefix, examples, workdir, cxx, cmake = sys.argv[1:6]
folder = os.path.join(workdir, "frontend_example")
shutil.rmtree(folder, ignore_errors=True)
os.makedirs(folder)
caption = "Korvex General Properties"

build = os.path.join(folder, "build")
for step in ([cmake, "-S", os.path.join(examples, "frontend"), "-B", build, f"-DCMAKE_PREFIX_PATH={prefix}",
              f"-DCMAKE_CXX_COMPILER={cxx}", "-DCMAKE_BUILD_TYPE=Release"], [cmake, "--build", build]):
    r = subprocess.run(step, capture_output=True, text=True, timeout=600)
    if not check(r.returncode == 0, f"{' '.join(step)}: {r.stdout[-600:]}{r.stderr[-600:]}"):
        finish("")
program = os.path.join(build, "frontend")
env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
env["KORVEX_PROFILE"] = os.path.join(folder, "profile.ini")

r = subprocess.run([program], env=env, capture_output=True, text=True, timeout=60)
check(r.returncode == 1 and "frontend: no desktop:" in r.stderr,
      f"without a display: exit {r.returncode}, {r.stderr[-300:]}")

for tool in ("Xvfb", "xdotool"):
    if not check(shutil.which(tool), f"{tool} is missing (Debian packages xvfb and xdotool)"):
        finish("")
read_end, write_end = os.pipe()
xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
os.close(write_end)
try:
    with os.fdopen(read_end) as f:
        display = f.readline().strip()
    check(display.isdigit(), "Xvfb gave no display number")
    env["DISPLAY"] = ":" + display
    front = subprocess.Popen([program], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", f"^{caption}$"], env=env,
                               capture_output=True, text=True, timeout=30)
        window = found.stdout.split()[0] if found.stdout.split() else ""
        if check(window, f"the sheet \"{caption}\" did not appear: {found.stderr}"):
            subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, timeout=30)
            subprocess.run(["xdotool", "key", "Escape"], env=env, timeout=30)
        out, err = front.communicate(timeout=30)
        check(front.returncode == 0 and out.strip() == f"{caption}: Cancel",
              f"on the desktop: exit {front.returncode}, {out.strip()!r}, {err[-300:]}")
    except subprocess.TimeoutExpired:
        check(False, "the sheet did not appear, or the front end did not end after Escape")
    finally:
        if front.poll() is None:
            front.kill()
            front.wait()
finally:
    xvfb.terminate()
    xvfb.wait()

finish("docs/examples/frontend shows its sheet on the desktop and falls back without one")

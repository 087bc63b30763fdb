"""A home of its own for a test script and every program it starts: HOME,
the XDG base folders and KORVEX_PROFILE point into a fresh temporary
folder, removed when the script ends, so that the settings of the user who
runs the tests (a profile with slips in it, a setting kept there) never
move what a test sees, and a test that writes settings never writes the
user's. The check scripts' shared helpers call use_own_home() when they
are imported; ctest gives each test such a home too."""
import atexit
import os
import shutil
import tempfile

OWN_FOLDERS = {
    "XDG_CONFIG_HOME": ".config",
    "XDG_DATA_HOME": os.path.join(".local", "share"),
    "XDG_STATE_HOME": os.path.join(".local", "state"),
    "XDG_CACHE_HOME": ".cache",
}

_home = None


def own_environment(home):
    """The variables that give a process the home folder home."""
    env = {"HOME": home}
    for name, below in OWN_FOLDERS.items():
        env[name] = os.path.join(home, below)
    env["KORVEX_PROFILE"] = os.path.join(home, ".config", "korvex-test-profile.ini")
    return env


def use_own_home():
    """Points this process's home, configuration folders and profile at a
    fresh temporary folder (once per process); the home folder."""
    global _home
    if _home is None:
        _home = tempfile.mkdtemp(prefix="korvex-test-home-")
        atexit.register(shutil.rmtree, _home, True)
        for name, value in own_environment(_home).items():
            if name != "KORVEX_PROFILE":
                os.makedirs(value, exist_ok=True)
            os.environ[name] = value
    return _home

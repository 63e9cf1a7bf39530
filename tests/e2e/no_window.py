#!/usr/bin/env python3
"""no_window.py: the signed installer never ends with 0 when its window never ran.

Under Wine a window cannot be created without a display driver (no X server
to reach; on a loaded machine also when Wine's desktop process fails to
start). The installer is run for real in a prefix of its own, each row with
its exit code and the cause Wine reports on its error channel. Every run is
bounded by a time-out; the prefix's server is stopped at the end.
"""
import os
import shutil
import subprocess
import sys

SRC = os.environ.get("NI_SOURCE_DIR",
                     os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
BUILD = os.environ["NI_BUILD_DIR"]
INSTALLER = os.environ["NI_INSTALLER"]
NO_DRIVER = "no driver could be loaded"
WINE_VERSION_KEY = r"HKCU\Software\Wine"

# name, DISPLAY (None: unset), Windows version the prefix reports (None: its
# own), exit code, what Wine's error channel must say
ROWS = [
    ("no display", None, None, 3, NO_DRIVER),
    ("display nobody serves", ":1999", None, 3, NO_DRIVER),
    # Too old a Windows stops before the window: its message box cannot show
    # here either, and the code says where start-up stopped.
    ("Windows NT 4.0", None, "nt40", 1, NO_DRIVER),
]


def run(argv, env, seconds):
    r = subprocess.run(["timeout", str(seconds), *argv], env=env, stdin=subprocess.DEVNULL,
                       capture_output=True, text=True, errors="replace", start_new_session=True)
    return r.returncode, r.stderr


def main():
    prefix = os.path.join(BUILD, "e2e-prefix-no_window")
    env = dict(os.environ, WINEPREFIX=prefix, WINEDLLOVERRIDES="mscoree,mshtml=")
    env.pop("DISPLAY", None)
    env["WINEDEBUG"] = "-all"
    code, err = run(["bash", os.path.join(SRC, "tests/harness/prefix.sh"), "setup", prefix], env, 300)
    if code != 0:
        print("FAIL: prefix set-up:", err[-400:])
        return 1
    failed = 0
    try:
        for name, display, version, want_code, want_cause in ROWS:
            if version:
                run(["wine", "reg", "add", WINE_VERSION_KEY, "/v", "Version", "/t", "REG_SZ",
                     "/d", version, "/f"], env, 60)
            row_env = dict(env, WINEDEBUG="err+winediag,-fixme")
            if display:
                row_env["DISPLAY"] = display
            code, err = run(["wine", INSTALLER], row_env, 90)
            ok = code == want_code and want_cause in err
            failed += not ok
            print(f"{'ok' if ok else 'FAIL'}: {name}: exit {code} (want {want_code}), "
                  f"Wine {'says' if want_cause in err else 'does not say'} {want_cause!r}")
            if not ok:
                print("  stderr:", err.strip()[-600:].replace("\n", "\n  "))
            if version:
                run(["wine", "reg", "delete", WINE_VERSION_KEY, "/v", "Version", "/f"], env, 60)
    finally:
        run(["wineserver", "-k"], env, 30)
        run(["wineserver", "-w"], env, 30)
        shutil.rmtree(prefix, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

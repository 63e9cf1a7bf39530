#!/usr/bin/env python3
"""startup.py <build dir> [--rounds N]: start-up and memory of the installer.

Figures printed beside a reference measured in the same run (a benchmark,
not a test; run it inside a private network namespace like the tests):
  start-up      process start to the start page shown, the signed installer
                against tools/bench/bare_dialog.cpp (built the same way);
                target <= 1.5x the bare dialog
  peak memory   peak working set of the installer over a complete run
                (start page to Finish, the signed test package installed),
                beside the bare dialog's; target <= 32 MiB
Both programs run in one prefix on one private Xvfb; the window is seen by
the driver (tests/e2e/driver), polling every 10 ms.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
src = os.path.dirname(os.path.dirname(here))
sys.path.insert(0, os.path.join(src, "tests", "e2e"))
from session import Failure, Session  # noqa: E402
from walk import walk  # noqa: E402

CAPTION = "Install Korvan Tessaro 5"


def timed_start(s, exe, caption, want_page):
    t0 = time.monotonic()
    p = subprocess.Popen(["timeout", "120", "wine", exe], env=s.env, stdin=subprocess.DEVNULL,
                         start_new_session=True)
    try:
        a = s.ask(f"wait 60000 {caption}", 90)
        if not a.startswith("ok"):
            raise Failure(f"{caption}: no window")
        if want_page:
            while s.page() != want_page:
                if time.monotonic() - t0 > 60:
                    raise Failure("start page not shown")
        elapsed = time.monotonic() - t0
        mem = s.ask("memory")
        return elapsed, mem
    finally:
        from peer_common import stop_group
        stop_group(p)
        subprocess.run(["timeout", "30", "wineserver", "-w"], env=s.env)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--rounds", type=int, default=5)
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    installer = os.path.join(build, "app", "KorvanTessaro5Setup.exe")
    bare = os.path.join(build, "tools", "bench", "bare_dialog.exe")
    os.environ.setdefault("NI_INSTALLER", installer)
    os.environ.setdefault("NI_DRIVER", os.path.join(build, "tests", "e2e", "ui_driver.exe"))
    with Session("bench-startup", "127.0.0.179", build=build) as s:
        s.start_vendor(os.path.join(build, "tests", "packages", "valid.msi"))
        # The driver runs for the whole benchmark; each program starts anew.
        s.driver = subprocess.Popen(["timeout", "900", "wine", os.environ["NI_DRIVER"]], env=s.env,
                                    stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                    start_new_session=True)
        s.procs.append(s.driver)
        s._read_driver(60)
        # One start of each first, so that both find Wine's files cached.
        timed_start(s, bare, "Bare dialog", None)
        timed_start(s, installer, CAPTION, "start")
        bare_t, inst_t, bare_mem = [], [], None
        for _ in range(a.rounds):
            t, m = timed_start(s, bare, "Bare dialog", None)
            bare_t.append(t)
            bare_mem = m
            t, _ = timed_start(s, installer, CAPTION, "start")
            inst_t.append(t)
        mb, mi = statistics.median(bare_t), statistics.median(inst_t)
        print(f"start-up, median of {a.rounds}: bare dialog {mb * 1000:.0f} ms, installer "
              f"{mi * 1000:.0f} ms: {mi / mb:.2f}x (target <= 1.50x)")
        # A complete run for the peak working set.
        peak = {}

        def read_peak():
            peak["installer"] = s.ask("memory")

        s.installer = None
        with tempfile.TemporaryDirectory() as out:
            s.installer = subprocess.Popen(["timeout", "280", "wine", installer], env=s.env,
                                           stdin=subprocess.DEVNULL, start_new_session=True)
            s.procs.append(s.installer)
            walk(s, out, "bench", log=lambda *_: None, settle=0, before_finish=read_peak)
            s.installer_exit(60)

        def mib(answer):
            try:
                return int(answer.split("peak=")[1].split()[0]) / 1048576
            except (IndexError, ValueError):
                return float("nan")

        print(f"peak working set: installer over a complete run {mib(peak.get('installer', '')):.1f} MiB "
              f"(target <= 32 MiB); bare dialog {mib(bare_mem or ''):.1f} MiB")
        print("page switch to painted (target <= 16 ms): not measured here (needs timing inside "
              "the window's paint; not built)")
    return 0


if __name__ == "__main__":
    sys.exit(main())

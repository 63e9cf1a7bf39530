#!/usr/bin/env python3
"""startup.py <build dir> [--rounds N]: start-up and memory of the installer.

Figures printed beside a reference measured in the same run (a benchmark,
not a test; run it inside a private network namespace like the tests):
  start-up      process start to the start page shown, the signed installer
                against tools/bench/bare_dialog.cpp (built the same way);
                target <= 1.5x the bare dialog
  peak memory   peak working set of the installer over a complete run
                (start page to Finish, the signed test package installed),
                beside the bare dialog's and beside the bare dialog with
                one worker thread installing and removing the same package
                through the Windows Installer (bare_dialog.exe install:
                what an installation costs in this process before anything
                of the installer's own); target <= 32 MiB
  page switch   press of the wizard's Next button to the new page painted,
                for each page the user leaves with Next in the complete run
                (start page, licence, settings), beside the same switch
                between two plain child-dialog pages (bare_dialog.exe pages,
                a property-sheet-like frame); target <= 16 ms
All programs run in one prefix on one private Xvfb; the window is seen by
the driver (tests/e2e/driver), polling every 10 ms. Page switches are timed
by tools/bench/paint_probe.cpp from its own process: it sends the click
(BM_CLICK) and stops the clock once the click is handled, the other page
shows, no visible window of the tree has an update region and the window's
thread has answered one more sent message (so the last WM_PAINT handler has
returned). That is the program's painting done; when Wine copies the
window's surface to the X server afterwards is Wine's schedule, not counted.
"""
import argparse
import os
import select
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
NEXT = 12324
SWITCH_ROUNDS = 20


class Probe:
    """tools/bench/paint_probe.exe in the session's prefix, bounded by a time-out."""

    def __init__(self, s, exe):
        self.p = subprocess.Popen(["timeout", "900", "wine", exe], env=s.env, stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, start_new_session=True)
        s.procs.append(self.p)
        if self._read(60) != "READY":
            raise Failure("paint probe did not start")

    def _read(self, seconds):
        r, _, _ = select.select([self.p.stdout], [], [], seconds)
        if not r:
            raise Failure("paint probe did not answer in time")
        line = self.p.stdout.readline()
        if not line:
            raise Failure("paint probe ended")
        return line.decode("utf-8", "replace").rstrip("\r\n")

    def press(self, caption, cid, ms=10000):
        self.p.stdin.write(f"press {ms} {cid} {caption}\n".encode("utf-8"))
        self.p.stdin.flush()
        a = self._read(ms / 1000 + 30)
        if not a.startswith("switch "):
            raise Failure(f"page switch in {caption!r}: {a}")
        return float(a.split()[1])


def timed_start(s, exe, caption, want_page, args=(), after=None):
    t0 = time.monotonic()
    p = subprocess.Popen(["timeout", "120", "wine", exe, *args], env=s.env, stdin=subprocess.DEVNULL,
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
        if after:
            after()
        return elapsed, mem
    finally:
        from peer_common import stop_group
        stop_group(p)
        # The next start must not find this window: wait until Wine has
        # taken it away with its process (the driver keeps wineserver alive,
        # so waiting for wineserver to end would only wait out a time-out).
        s.ask("gone 10000", 40)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--rounds", type=int, default=5)
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    # NI_INSTALLER names another installer to measure (a copy of an older
    # build, say) against the same reference, driver and probe.
    installer = os.environ.setdefault("NI_INSTALLER", os.path.join(build, "app", "KorvanTessaro5Setup.exe"))
    bare = os.path.join(build, "tools", "bench", "bare_dialog.exe")
    probe_exe = os.path.join(build, "tools", "bench", "paint_probe.exe")
    os.environ.setdefault("NI_DRIVER", os.path.join(build, "tests", "e2e", "ui_driver.exe"))
    with Session("bench-startup", "127.0.0.179", build=build) as s:
        # The vendor service lives for the whole benchmark (the session's
        # default lifetime is one e2e scenario's).
        s.start_server("vendor_service.py", "--host", s.address, "--port", "80", "--package",
                       os.path.join(build, "tests", "packages", "valid.msi"), "--lifetime", "850",
                       "--log-dir", s.logdir)
        # The driver runs for the whole benchmark; each program starts anew.
        s.start_driver(900)
        probe = Probe(s, probe_exe)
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
        # The page-switch reference: the bare frame's Next, back and forth.
        bare_switch = []

        def switch_pages():
            for _ in range(SWITCH_ROUNDS):
                bare_switch.append(probe.press("Bare pages", NEXT))

        timed_start(s, bare, "Bare pages", None, args=("pages",), after=switch_pages)

        # The memory floor of an installation in this process: the bare
        # dialog with one worker thread installing the same package through
        # the Windows Installer. It removes the package again, so the
        # installer's complete run below starts from the same machine.
        package = os.path.join(build, "tests", "packages", "valid.msi")
        floor = {}

        def reach(state):
            # The dialog's status text becomes "<state> <installer's code>".
            t1 = time.monotonic()
            while not (a := s.ask("text W 100")).startswith(f"text {state} "):
                if time.monotonic() - t1 > 120:
                    raise Failure(f"bare install: not {state} ({a})")
                time.sleep(0.05)
            if a != f"text {state} 0":
                raise Failure(f"bare install: {a}")

        def install_and_remove():
            reach("installed")
            floor["peak"] = s.ask("memory")
            s.ask("click W 101")
            reach("removed")

        timed_start(s, bare, "Bare install", None, args=("install", "Z:" + package.replace("/", "\\")),
                    after=install_and_remove)

        # A complete run for the peak working set and the installer's page
        # switches: every Next the walk presses, except the one that ends the
        # run, goes through the probe.
        peak = {}
        switches = []
        plain_press = s.press

        def timed_press(scope, cid):
            page = s.page()
            if scope != "W" or cid != NEXT or page == "finish":
                return plain_press(scope, cid)
            switches.append((page, probe.press(CAPTION, cid)))

        s.press = timed_press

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
              f"(target <= 32 MiB); bare dialog {mib(bare_mem or ''):.1f} MiB; bare dialog with a worker "
              f"thread installing the same package {mib(floor.get('peak', '')):.1f} MiB")
        names = {"start": "start page", "eula": "licence", "settings": "settings"}
        rows = ", ".join(f"{names.get(p, p)} {ms:.1f} ms" for p, ms in switches)
        worst = max((ms for _, ms in switches), default=float("nan"))
        print(f"page switch to painted (target <= 16 ms): installer, Next on the {rows} "
              f"(worst {worst:.1f} ms); bare pages median {statistics.median(bare_switch):.1f} ms "
              f"(worst {max(bare_switch):.1f} ms) of {len(bare_switch)}")
        load = os.getloadavg()
        print(f"load average while measuring: {load[0]:.1f} {load[1]:.1f} {load[2]:.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

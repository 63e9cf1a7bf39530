#!/usr/bin/env python3
"""Cross-compiling emulator for ctest: runs one Windows test exe under Wine.

Environment (set per test by ni_add_test):
  WINEPREFIX     the run's prefix (made by prefix.sh)
  NI_TIMEOUT     seconds the exe may run
  NI_DISPLAY=1   the test needs the build tree's Xvfb display (always used when running)
  NI_SERVERS     '|'-separated test servers: "<script under source dir> <args>";
                 each prints a line READY once it listens and is stopped here
"""
import os
import shlex
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "servers"))
import peer_common  # noqa: E402  (the test peers' shared module)

def start_server(command, env, src):
    argv = shlex.split(command)
    script = argv[0] if os.path.isabs(argv[0]) else os.path.join(src, argv[0])
    p = subprocess.Popen([sys.executable, script] + argv[1:], stdout=subprocess.PIPE,
                         stdin=subprocess.DEVNULL, env=env, start_new_session=True, text=True)
    if peer_common.wait_ready(p, 15) is not None:
        return p
    peer_common.stop_group(p)
    raise SystemExit(f"wine_run: server did not become ready: {command}")

def main():
    if len(sys.argv) < 2:
        print("usage: wine_run.py <exe> [args...]", file=sys.stderr)
        return 2
    env = dict(os.environ)
    env.setdefault("WINEDEBUG", "-all")
    env["WINEDLLOVERRIDES"] = "mscoree,mshtml="
    src = env.get("NI_SOURCE_DIR", os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
    build = env.get("NI_BUILD_DIR", os.getcwd())
    timeout = float(env.get("NI_TIMEOUT", "120"))
    # All Wine processes of a run share the build tree's display (when the
    # harness started one): processes of one wineserver that disagree on
    # DISPLAY make the first window creation stall for a minute.
    try:
        with open(os.path.join(build, "xvfb.display")) as f:
            env["DISPLAY"] = f.read().strip()
    except OSError:
        if env.get("NI_DISPLAY") == "1":
            print("wine_run: no Xvfb display for this build tree (xvfb.sh start)", file=sys.stderr)
            return 1
        env.pop("DISPLAY", None)
    logdir = os.path.join(build, "testlogs", env.get("NI_TEST_NAME", "adhoc"))
    os.makedirs(logdir, exist_ok=True)
    env["NI_LOG_DIR"] = logdir
    servers = []
    try:
        for command in filter(None, (s.strip() for s in env.get("NI_SERVERS", "").split("|"))):
            servers.append(start_server(command, env, src))
        # The exe writes to a file, not to ctest's pipe: Wine's own service
        # processes (started by whichever test's process needed them first)
        # inherit its output and outlive it, and ctest waits for every holder
        # of its pipe to let go. Seen as tests that passed every case and then
        # ran to the time-out (exactly the outer limit).
        with open(os.path.join(logdir, "output.txt"), "w+b") as out:
            p = subprocess.Popen(["wine"] + sys.argv[1:], env=env, start_new_session=True,
                                 stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)
            try:
                return p.wait(timeout)
            except subprocess.TimeoutExpired:
                print(f"wine_run: time-out after {timeout:.0f} s", file=sys.stderr)
                peer_common.stop_group(p)
                return 124
            finally:
                out.flush()
                out.seek(0)
                sys.stdout.flush()
                sys.stdout.buffer.write(out.read())
                sys.stdout.flush()
    finally:
        for s in servers:
            peer_common.stop_group(s)

if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""screenshots.py <build dir> <out dir> [--dpi 96,144] [--languages ...] [--pages all|start]

Screenshots of every page of the real installer in English, Deutsch,
Русский, ไทย, 简体中文 and 한국어, at 96 and 144 DPI (the prefix's
HKCU\\Control Panel\\Desktop LogPixels), written as <lang>-<dpi>-<n>-<page>.png.
Each session has its own prefix with the fonts of a Windows that shows every
language (NI_FULL_FONTS), its own Xvfb and vendor service (127.0.0.168-179),
and installs the signed test package; everything is bounded and stopped.

Runs that overlap cannot mix: every run enters a network namespace of its
own (the vendor services' addresses and the displays' abstract sockets are
the run's alone) with its own /tmp/.X11-unix, names its sessions after its
process id (their prefixes and folders are its own), shoots only while its
display carries its session's mark, and the driver takes only windows of
the installer its session started. Each session's Xvfb compiles its keymap
in a folder of its own (tests/harness/xvfb_server.sh): the keymap file is
named by the display number alone and overlapping runs' sessions take the
same numbers, so in a shared folder one run's Xvfb can delete the file
another's is about to load, which ends that server with 1 ("does not carry
this session's mark"); a server that ends so leaves its reason in the
session's log/xvfb.log, quoted in the failure. --pages start stops each session after the start page.
"""
import argparse
import concurrent.futures
import os
import shutil
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
src = os.path.dirname(here)
sys.path.insert(0, os.path.join(src, "tests", "e2e"))
from session import Failure, Session  # noqa: E402
from walk import walk  # noqa: E402

LANGUAGES = [("en", None), ("de", "Deutsch"), ("ru", "Русский"), ("th", "ไทย"),
             ("zh", "简体中文"), ("ko", "한국어")]
# Set in the run's own network namespace, so that the run enters it once.
NAMESPACE_MARK = "NI_SHOTS_NAMESPACE"


def own_namespace():
    """Runs this script again in new network and mount namespaces (root:
    plain ones; otherwise inside a user namespace) with the loopback up and
    a /tmp/.X11-unix of its own, and returns its exit code; None when this
    process already is that run. The private socket folder: an X client that
    misses its display's abstract socket falls back to the socket file of
    the same number, and in the shared folder that can be anyone's display."""
    if os.environ.get(NAMESPACE_MARK) == str(os.getpid()):
        return None
    unshare = ["unshare", "-n", "-m"] if os.geteuid() == 0 else ["unshare", "-r", "-n", "-m"]
    os.makedirs("/tmp/.X11-unix", mode=0o1777, exist_ok=True)
    script = ('mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix && ip link set lo up && '
              'export %s=$$ && exec "$@"' % NAMESPACE_MARK)
    argv = [*unshare, "sh", "-c", script, "sh", sys.executable, os.path.abspath(__file__),
            *sys.argv[1:]]
    try:
        return subprocess.run(argv, stdin=subprocess.DEVNULL).returncode
    except FileNotFoundError:
        print("screenshots: unshare is needed (util-linux)", file=sys.stderr)
        return 1


def one(build, out, tag, language, dpi, address, pages):
    lines = []
    name = f"shots-{tag}-{dpi}-{os.getpid()}"
    try:
        with Session(name, address, build=build, full_fonts=True,
                     dpi=None if dpi == 96 else dpi, log=lines.append) as s:
            s.start_vendor(os.path.join(build, "tests", "packages", "valid.msi"),
                           "--package-mode", "slow", "--slow-delay", "0.7")
            s.start_installer()
            walk(s, out, f"{tag}-{dpi}", language, log=lines.append,
                 last="start" if pages == "start" else None)
            if pages != "start":
                s.installer_exit(60)
        # Only a failed session's folder (its logs) is worth keeping.
        shutil.rmtree(s.work, ignore_errors=True)
        return f"{tag}-{dpi}: ok\n  " + "\n  ".join(lines)
    except Failure as e:
        return f"{tag}-{dpi}: FAILED: {e}\n  " + "\n  ".join(lines)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("out")
    ap.add_argument("--dpi", default="96,144")
    ap.add_argument("--languages", default=",".join(t for t, _ in LANGUAGES))
    ap.add_argument("--pages", choices=("all", "start"), default="all")
    ap.add_argument("--jobs", type=int, default=4)
    a = ap.parse_args()
    code = own_namespace()
    if code is not None:
        return code
    build = os.path.abspath(a.build)
    os.environ.setdefault("NI_INSTALLER", os.path.join(build, "app", "KorvanTessaro5Setup.exe"))
    os.environ.setdefault("NI_DRIVER", os.path.join(build, "tests", "e2e", "ui_driver.exe"))
    out = os.path.abspath(a.out)
    wanted = a.languages.split(",")
    unknown = set(wanted) - {t for t, _ in LANGUAGES}
    if unknown:
        print(f"screenshots: unknown languages {sorted(unknown)}", file=sys.stderr)
        return 2
    runs = [(t, n, int(d)) for t, n in LANGUAGES if t in wanted for d in a.dpi.split(",")]
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        futures = [pool.submit(one, build, out, t, n, d, f"127.0.0.{168 + i}", a.pages)
                   for i, (t, n, d) in enumerate(runs)]
        for f in futures:
            text = f.result()
            failed += "FAILED" in text.splitlines()[0]
            print(text, flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

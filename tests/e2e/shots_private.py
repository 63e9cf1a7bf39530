#!/usr/bin/env python3
"""shots_private.py: two screenshot runs at the same time cannot mix.

The start page of English and of Deutsch is photographed by tools/screenshots.py
run alone (one run after the other: the references), then by two runs started
at the same moment in one network namespace and one build tree (the case
where a shot once showed the other run's window). Each shot of the overlapping
runs must be its own language's reference, pixel for pixel, and not the other
language's. Every run is bounded; the script stops what it started.
"""
import os
import shutil
import subprocess
import sys

SRC = os.environ.get("NI_SOURCE_DIR",
                     os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
BUILD = os.environ["NI_BUILD_DIR"]
SHOTS = os.path.join(SRC, "tools", "screenshots.py")
COMPARE = "/usr/bin/compare"  # ImageMagick's; PATH has a stand-in first
RUN_SECONDS = 280


def start(language, out):
    log = open(out + ".log", "w")
    return subprocess.Popen(["timeout", str(RUN_SECONDS), sys.executable, SHOTS, BUILD, out,
                             "--languages", language, "--dpi", "96", "--pages", "start"],
                            stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                            start_new_session=True), log


def finish(p, log, what):
    try:
        code = p.wait(RUN_SECONDS + 20)
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, 9)
        code = p.wait()
    log.close()
    with open(log.name) as f:
        text = f.read()
    print(f"--- {what} (exit {code})\n{text}")
    if code != 0:
        raise SystemExit(f"FAIL: {what} ended with {code}")


def differing_pixels(a, b):
    """ImageMagick's count of pixels that differ (AE); None when the sizes differ."""
    r = subprocess.run(["timeout", "60", COMPARE, "-metric", "AE", a, b, "null:"],
                       capture_output=True, text=True)
    if r.returncode == 2:
        return None
    return int(float(r.stderr.split()[0]))


def main():
    work = os.path.join(BUILD, "e2e", "shots_private")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    shot = {}
    for language in ("en", "de"):
        out = os.path.join(work, f"alone-{language}")
        finish(*start(language, out), f"{language} alone")
        shot[("alone", language)] = os.path.join(out, f"{language}-96-1-start.png")
    runs = {language: start(language, os.path.join(work, f"together-{language}"))
            for language in ("en", "de")}
    for language, (p, log) in runs.items():
        finish(p, log, f"{language} beside the other")
        shot[("together", language)] = os.path.join(work, f"together-{language}",
                                                    f"{language}-96-1-start.png")

    failed = 0
    # shot of the overlapping runs, its own reference, the other language's
    rows = [("en", "en", "de"), ("de", "de", "en")]
    for language, own, other in rows:
        same = differing_pixels(shot[("together", language)], shot[("alone", own)])
        unlike = differing_pixels(shot[("together", language)], shot[("alone", other)])
        ok = same == 0 and unlike != 0
        failed += not ok
        print(f"{'ok' if ok else 'FAIL'}: {language} shot beside the other run: "
              f"{same} pixels differ from {own} alone (want 0), "
              f"{unlike} from {other} alone (want more than 0; None: other size)")
    if not failed:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

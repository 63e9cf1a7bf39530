#!/usr/bin/env python3
"""walk.py --build B --prefix P --display D --out DIR: the demo's run.

Starts the signed installer in the demo prefix on display D, drives it
through every page as a user would (tests/e2e/walk.py) and saves a
screenshot of each page in DIR. The vendor service is the demo's (started by
tools/demo.sh); every process started here is bounded and stopped here.
"""
import argparse
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
src = os.path.dirname(os.path.dirname(here))
sys.path.insert(0, os.path.join(src, "tests", "e2e"))
from session import Failure, Session  # noqa: E402
from walk import walk  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--prefix", required=True)
    ap.add_argument("--display", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--language")
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    os.environ.setdefault("NI_INSTALLER", os.path.join(build, "app", "KorvanTessaro5Setup.exe"))
    os.environ.setdefault("NI_DRIVER", os.path.join(build, "tests", "e2e", "ui_driver.exe"))
    try:
        with Session("demo", "127.0.0.60", build=build, display=a.display,
                     prefix=os.path.abspath(a.prefix), attach=True) as s:
            s.start_installer()
            shots = walk(s, a.out, "demo", a.language)
            code = s.installer_exit(60)
            print(f"the installer ended with {code}; {len(shots)} pages photographed")
    except Failure as e:
        print("demo walk failed:", e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

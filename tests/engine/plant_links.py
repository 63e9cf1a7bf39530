#!/usr/bin/env python3
"""Plants Unix symbolic links (Wine's stand-in for junctions) at the fixed
names an installer folder could have had: the system Temp folder's and the
user's "KorvanTempDir", each pointing at a folder of the test with a canary
file. Prints READY, then stays until stopped (at most --lifetime seconds)."""
import argparse
import glob
import os
import signal
import sys
import time

p = argparse.ArgumentParser()
p.add_argument("--lifetime", type=float, default=600)
a = p.parse_args()
prefix = os.environ["WINEPREFIX"]
logdir = os.environ.get("NI_LOG_DIR", ".")
outside = os.path.join(logdir, "outside")
os.makedirs(outside, exist_ok=True)
with open(os.path.join(outside, "canary.txt"), "w") as f:
    f.write("outside the installer's folder\n")
targets = [os.path.join(prefix, "drive_c", "windows", "temp", "KorvanTempDir")]
targets += [os.path.join(d, "KorvanTempDir")
            for d in glob.glob(os.path.join(prefix, "drive_c", "users", "*", "AppData", "Local", "Temp"))]
for t in targets:
    if os.path.islink(t) or os.path.exists(t):
        continue
    os.symlink(outside, t)
def remove_links(*_):
    for t in targets:
        if os.path.islink(t):
            os.unlink(t)
    sys.exit(0)


signal.signal(signal.SIGTERM, remove_links)
print("READY", flush=True)
deadline = time.monotonic() + a.lifetime
while time.monotonic() < deadline:
    time.sleep(0.5)
remove_links()

#!/usr/bin/env python3
"""The loopback ceiling for the download benchmark: native curl (outside
Wine) fetching the same bodies from the same peer into a file.

Usage: ceiling.py <url-prefix> <folder> [--cacert FILE] size:runs ...

Prints one "size=MBps/cpu/peakMiB" word per size (median throughput and CPU
seconds of the runs, the largest peak resident set), the form download_bench
takes. Every curl run is bounded by a time-out.
"""
import os
import statistics
import subprocess
import sys
import time


def one(url, out, cacert, repeat):
    # Short bodies: several downloads in one process, each on a connection of
    # its own (as download_bench runs them), timed together.
    cmd = ["curl", "-sS", "--fail", "--max-time", "300", "-H", "Connection: close"]
    if cacert:
        cmd += ["--cacert", cacert]
    for _ in range(repeat):
        cmd += ["-o", out, url]
    start = time.monotonic()
    proc = subprocess.Popen(cmd)
    _, status, usage = os.wait4(proc.pid, 0)
    seconds = time.monotonic() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        raise SystemExit("curl failed on %s (%d)" % (url, proc.returncode))
    size = os.path.getsize(out)
    os.unlink(out)
    return size, seconds / repeat, (usage.ru_utime + usage.ru_stime) / repeat, usage.ru_maxrss / 1024.0


def main():
    args = sys.argv[1:]
    cacert = None
    if "--cacert" in args:
        i = args.index("--cacert")
        cacert = args[i + 1]
        del args[i:i + 2]
    prefix, folder, sizes = args[0], args[1], args[2:]
    words = []
    for item in sizes:
        size, runs = (int(x) for x in item.split(":"))
        out = os.path.join(folder, "ceiling.bin")
        repeat = 20 if size < (16 << 20) else 1
        one(prefix + str(size), out, cacert, 1)  # warm-up
        mbps, cpu, peak = [], [], 0.0
        for _ in range(runs):
            got, seconds, c, p = one(prefix + str(size), out, cacert, repeat)
            if got != size:
                raise SystemExit("curl got %d of %d bytes" % (got, size))
            mbps.append(size / 1e6 / seconds)
            cpu.append(c)
            peak = max(peak, p)
        words.append("%d=%.1f/%.4f/%.1f" % (size, statistics.median(mbps), statistics.median(cpu), peak))
    print(" ".join(words))


if __name__ == "__main__":
    main()

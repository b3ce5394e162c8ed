#!/usr/bin/python3
"""Runs a command and prints its wall time and the peak disk space the files under a
directory took while it ran (blocks allocated, sampled every 50 ms), for the cluster benchmark.

Usage: disk_peak.py DIR COMMAND [ARG]...   prints "SECONDS PEAK_BYTES"
"""
import os
import subprocess
import sys
import time

SAMPLE_SECONDS = 0.05


def allocated(directory):
    total = 0
    for root, _, files in os.walk(directory):
        for name in files:
            try:
                total += os.lstat(os.path.join(root, name)).st_blocks * 512
            except FileNotFoundError:
                pass
    return total


def main(directory, command):
    start = time.monotonic()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL)
    peak = 0
    while child.poll() is None:
        peak = max(peak, allocated(directory))
        time.sleep(SAMPLE_SECONDS)
    seconds = time.monotonic() - start
    peak = max(peak, allocated(directory))
    if child.returncode != 0:
        sys.exit(f"disk_peak.py: {command[0]} ended with status {child.returncode}")
    print(f"{seconds:.2f} {peak}")


main(sys.argv[1], sys.argv[2:])

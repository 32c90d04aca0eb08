#!/usr/bin/env python3
"""Runs a command REPEAT times (stdout to /dev/null) and prints the best wall time in seconds
and the largest peak resident set in KiB: "SECONDS KIB". Exits with the command's status.
The peak comes from GNU time, whose small process is what the command is exec'd from."""
import os
import subprocess
import sys
import tempfile
import time


def main():
    repeat = int(sys.argv[1])
    argv = sys.argv[2:]
    best, peak = None, 0
    for _ in range(repeat):
        with tempfile.NamedTemporaryFile("r") as rss:
            start = time.perf_counter()
            proc = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", rss.name] + argv,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            elapsed = time.perf_counter() - start
            if proc.returncode != 0:
                sys.stderr.write(f"{argv[0]} exited {proc.returncode}: "
                                 f"{proc.stderr.decode(errors='replace')[-500:]}\n")
                sys.exit(proc.returncode)
            peak = max(peak, int(rss.read().split()[-1]))
        best = elapsed if best is None else min(best, elapsed)
    print(f"{best:.3f} {peak}")


if __name__ == "__main__":
    main()

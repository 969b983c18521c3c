#!/usr/bin/env python3
"""Times the lines of a run as they come: the first line's latency, the longest pause between
two lines, the whole run, and the line count.
   bench/line_pauses.py build/release/kelm -verbose
The lines go to /dev/null; the run reads them from a pipe, so it may run a little slower than
into a file."""
import subprocess
import sys
import time

start = time.monotonic()
run = subprocess.Popen(sys.argv[1:], stdout=subprocess.PIPE, bufsize=1 << 16)
first = None
last = start
longest = 0.0
longest_after = 0
lines = 0
for line in run.stdout:
    now = time.monotonic()
    if first is None:
        first = now - start
    if now - last > longest:
        longest, longest_after = now - last, lines
    last = now
    lines += 1
status = run.wait()
end = time.monotonic() - start
print(f"first line {first:.3f} s, longest pause {longest:.2f} s (after line {longest_after}), "
      f"all {end:.1f} s, {lines} lines, exit status {status}")

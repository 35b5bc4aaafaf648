#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Shows that a run's peak memory does not grow with the number of days.

Runs tarvo with piped input for about 10 thousand days and for about 10 million
days and compares the peak resident memory of the two runs. Input stays open
while the day lines are counted on the screen; once enough have come, one key
is written and the run closes as usual.

Both figures come from /proc/<pid>/status, read after the last counted day and
before the key, so they are the program's own: ru_maxrss from wait4 would also
count the memory of the process that started it.
  - RssAnon, the anonymous memory (heap, stacks, buffers): what an allocation
    per day would grow. The two runs must agree within one page.
  - VmHWM, the peak of all resident memory. It also counts pages of the shared
    libraries, and how many of those the kernel maps around each fault depends
    on the page cache, so it varies by some tens of KiB between any two runs;
    the two runs must agree within --file-noise.

    tools/peak_memory.py [path/to/tarvo] [--short N] [--long N]

Exit status 0 when both figures agree.
"""
import argparse
import os
import subprocess
import sys
import tempfile

PLANET_PROMPT = b"7=Neptun) = "
CHUNK = 1 << 20


def memory_kib(pid):
    """The (RssAnon, VmHWM) of a running process, in KiB, and its threads."""
    fields = {}
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            name, _, value = line.partition(":")
            fields[name] = value
    return (int(fields["RssAnon"].split()[0]), int(fields["VmHWM"].split()[0]),
            int(fields["Threads"]))


def run(binary, days):
    """Runs `days` days (and the few that follow before the key is seen)."""
    with tempfile.TemporaryDirectory(prefix="tarvo-memory-") as directory:
        child = subprocess.Popen([binary], cwd=directory, stdin=subprocess.PIPE,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        child.stdin.write(b"\n1994\n1\n1\n3\n")
        child.stdin.flush()
        screen = child.stdout
        head = b""
        while PLANET_PROMPT not in head:
            chunk = os.read(screen.fileno(), CHUNK)
            if not chunk:
                raise RuntimeError("the screen ended before the day lines")
            head += chunk
        shown = head.split(PLANET_PROMPT, 1)[1].count(b"\n")
        while shown < days:
            chunk = os.read(screen.fileno(), CHUNK)
            if not chunk:
                raise RuntimeError(f"the screen ended after {shown} days")
            shown += chunk.count(b"\n")
        memory = memory_kib(child.pid)
        child.stdin.write(b"k")
        child.stdin.close()
        while os.read(screen.fileno(), CHUNK):
            pass
        status = child.wait()
        notice = child.stderr.read().decode(errors="replace")
        if status != 0:
            raise RuntimeError(f"status {status}: {notice}")
        return shown, memory


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary", nargs="?", default="build/app/tarvo")
    parser.add_argument("--short", type=int, default=10_000)
    parser.add_argument("--long", type=int, default=10_000_000)
    parser.add_argument("--file-noise", type=int, default=512,
                        help="KiB the peaks of all resident memory may differ by")
    args = parser.parse_args()
    page_kib = os.sysconf("SC_PAGE_SIZE") // 1024

    results = []
    for days in (args.short, args.long):
        shown, (anonymous, peak, threads) = run(os.path.abspath(args.binary), days)
        print(f"{shown:>10} days: anonymous {anonymous} KiB, peak resident {peak} KiB, "
              f"{threads} threads")
        results.append((anonymous, peak, threads))
    anonymous_growth = results[1][0] - results[0][0]
    peak_growth = results[1][1] - results[0][1]
    stack_noise = page_kib * max(results[0][2], results[1][2])
    print(f"growth: anonymous {anonymous_growth} KiB (allowed {stack_noise}), "
          f"peak resident {peak_growth} KiB (allowed {args.file_noise})")
    same = abs(anonymous_growth) <= stack_noise and abs(peak_growth) <= args.file_noise
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())

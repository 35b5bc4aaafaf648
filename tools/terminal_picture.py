#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Draws docs/terminal.png: tarvo as it looks in a terminal, from a real run.

Starts the built program in a detached tmux session of 80 by 24 cells, types
the dialogue (Enter at the title, then year, month, day and planet), captures
what the terminal shows once the dialogue is filled in and again after a key
has stopped the run, and draws both screens side by side as a terminal shows
them. Nothing in the picture is written by hand: rerun it after a change.

    tools/terminal_picture.py [--build DIR] [--out docs/terminal.png]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

COLUMNS, ROWS = 80, 24


def tmux(socket, *arguments):
    return subprocess.run(["tmux", "-L", socket, "-f", "/dev/null"] + list(arguments),
                          check=True, capture_output=True, text=True).stdout


def screen(socket):
    return tmux(socket, "capture-pane", "-p", "-t", "picture").rstrip("\n").split("\n")


def wait_for(socket, text, seconds=10):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if any(text in line for line in screen(socket)):
            return
        time.sleep(0.05)
    sys.exit("tools/terminal_picture.py: the screen never showed " + repr(text))


def capture_run(tarvo, typed):
    socket = "tarvo-picture-{}".format(os.getpid())
    workdir = tempfile.mkdtemp(prefix="tarvo-picture-")
    try:
        tmux(socket, "new-session", "-d", "-s", "picture", "-x", str(COLUMNS), "-y", str(ROWS),
             "-c", workdir, tarvo)
        # The program ends after the key: its last screen must stay to be read.
        tmux(socket, "set-option", "-t", "picture", "remain-on-exit", "on")
        wait_for(socket, "<Enter> pentru continuare")
        tmux(socket, "send-keys", "-t", "picture", "Enter")
        prompts = ["ANUL =", "LUNA =", "ZIUA =", "7=Neptun) ="]
        for prompt, entry in zip(prompts, typed):
            wait_for(socket, prompt)
            tmux(socket, "send-keys", "-t", "picture", "-l", entry)
        wait_for(socket, "7=Neptun) = " + typed[-1])
        dialogue = screen(socket)
        tmux(socket, "send-keys", "-t", "picture", "Enter")
        time.sleep(0.3)
        tmux(socket, "send-keys", "-t", "picture", "x")
        wait_for(socket, "REZULTATELE IN FISIERUL")
        stopped = screen(socket)
        tmux(socket, "kill-server")
        return dialogue, stopped
    finally:
        subprocess.run(["tmux", "-L", socket, "kill-server"], capture_output=True)
        shutil.rmtree(workdir, ignore_errors=True)


def draw(screens, titles, out):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    figure, axes = plt.subplots(1, len(screens), figsize=(7.2 * len(screens), 4.6), dpi=100)
    figure.patch.set_facecolor("#1e1e1e")
    for ax, lines, title in zip(axes, screens, titles):
        ax.set_facecolor("#101010")
        ax.set_xlim(0, COLUMNS)
        ax.set_ylim(ROWS, 0)
        ax.set_xticks([])
        ax.set_yticks([])
        for spine in ax.spines.values():
            spine.set_color("#555555")
        for row, line in enumerate(lines[:ROWS]):
            ax.text(0.3, row + 0.8, line, family="DejaVu Sans Mono", fontsize=7.2,
                    color="#d8d8d8")
        ax.set_title(title, color="#bbbbbb", fontsize=9)
    figure.tight_layout()
    figure.savefig(out, facecolor=figure.get_facecolor())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build", help="the build directory (default: build)")
    parser.add_argument("--out", default="docs/terminal.png")
    args = parser.parse_args()
    tarvo = os.path.abspath(os.path.join(args.build, "app", "tarvo"))
    if not os.access(tarvo, os.X_OK):
        sys.exit("tools/terminal_picture.py: {} is not built".format(tarvo))
    if shutil.which("tmux") is None:
        sys.exit("tools/terminal_picture.py: needs tmux (apt-get install tmux)")
    dialogue, stopped = capture_run(tarvo, ["2024\r", "12\r", "24\r", "3"])
    draw([dialogue, stopped], ["the dialogue, typed", "a key pressed: the run stops"], args.out)
    print("wrote " + args.out)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the man page of the command line from its own help texts.

    make-man-page.py VELLUMAR OUT VERSION

Runs `vellumar --help`, then `vellumar COMMAND --help` for every command that help lists, and
sets each text as it stands (preformatted) under NAME, SYNOPSIS, DESCRIPTION, OPTIONS and
COMMANDS.
"""
import datetime
import os
import subprocess
import sys
import time


def helptext(binary, *args):
    # argv[0] "vellumar", so that the usage lines name the program and not the build path.
    done = subprocess.run(["vellumar", *args, "--help"], executable=binary, capture_output=True, text=True,
                          check=True)
    return done.stdout


def roff(text):
    lines = []
    for line in text.rstrip("\n").split("\n"):
        line = line.replace("\\", "\\e")
        if line.startswith((".", "'")):
            line = "\\&" + line
        lines.append(line)
    return "\n".join(lines)


def sections(text):
    """The help's first line, then its blocks by heading ("Options:" → [lines])."""
    lines = text.rstrip("\n").split("\n")
    blocks, current = {}, None
    for line in lines[1:]:
        if line and not line.startswith(" ") and line.endswith(":"):
            current = line[:-1]
            blocks[current] = []
        elif current:
            blocks[current].append(line)
    usage = next((l for l in lines if l.startswith("Usage: ")), "Usage: vellumar")
    return lines[0], usage[len("Usage: "):], blocks


def main(binary, out, version):
    top = helptext(binary)
    summary, usage, blocks = sections(top)
    commands = [l.split()[0] for l in blocks.get("Subcommands", []) if l.strip()]
    stamp = int(os.environ.get("SOURCE_DATE_EPOCH", time.time()))  # reproducible builds set it
    date = datetime.datetime.fromtimestamp(stamp, datetime.timezone.utc).strftime("%Y-%m-%d")
    page = [f'.TH VELLUMAR 1 "{date}" "vellumar {version}" "User Commands"',
            ".SH NAME", f"vellumar \\- {roff(summary.split(': ', 1)[-1])}",
            ".SH SYNOPSIS", f".B {roff(usage)}",
            ".SH DESCRIPTION", roff(summary),
            ".SH OPTIONS", ".nf", roff("\n".join(blocks.get("Options", []))), ".fi",
            ".SH COMMANDS"]
    for command in commands:
        page += [f".SS {command}", ".nf", roff(helptext(binary, command)), ".fi"]
    page += [".SH SEE ALSO", "vellumar-gui (the workstation over the same engines)"]
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(page) + "\n")


if __name__ == "__main__":
    main(*sys.argv[1:4])

#!/usr/bin/env python3
"""Start to first frame of the real program on a large notes file, against `--version` in the
same run.

The app runs headless on the notes screen with a script whose first command prints a line: the
script starts once the scene's first frame has run, so the time from starting the process to that
line is the start to the first frame. `--version` is timed to its line the same way. Rounds
alternate between the two, and the figures are medians.
  bench/first_frame.py PROGRAM [OTHER_PROGRAM...] [--notes 100000] [--rounds 15]
Prints the notes file's size, both medians, the ratio, and the time until the app's process ended.
Further programs (another build, to compare) take their turns in the same rounds and are printed
after the first, each against its own `--version`. A service key is set so that no offline
recognizer child starts.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

BODY = "Remember milk, remember bread, keys &amp; wallet &lt;before&gt; the door.\nСписок: хлеб, молоко."


def write_notes(path, notes, categories=100):
    each = max(1, notes // categories)
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write('\ufeff<?xml version="1.0" encoding="utf-8"?><NotesData xmlns:xsd="http://www.w3.org/2001/XMLSchema" '
                'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"><_Cat>')
        for c in range(categories):
            f.write(f"<Category><menu>0</menu><color>{c % 5}</color><name>Category {c}</name><_Note>")
            f.write("".join(f"<Notes><menu>0</menu><color>{n % 5}</color><shorttext>Note {n} of {c}</shorttext>"
                            f"<fulltext>{BODY}{n}</fulltext></Notes>" for n in range(each)))
            f.write("</_Note></Category>")
        f.write("</_Cat></NotesData>")


def to_first_line(argv, env):
    """Seconds from starting argv to its first line of output, and to its end."""
    start = time.perf_counter()
    proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    line = proc.stdout.readline()
    first = time.perf_counter() - start
    proc.stdout.read()
    code = proc.wait()
    end = time.perf_counter() - start
    if not line or code != 0:
        sys.exit(f"{' '.join(argv)}: exit code {code}, first line {line!r}")
    return first, end


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("programs", nargs="+", metavar="program")
    parser.add_argument("--notes", type=int, default=100000)
    parser.add_argument("--rounds", type=int, default=15)
    args = parser.parse_args()
    env = dict(os.environ, VOICENOTES_SPEECH_API_KEY="unused", VOICENOTES_LOG="warn")
    with tempfile.TemporaryDirectory() as work:
        data = os.path.join(work, "data")
        os.mkdir(data)
        notes = os.path.join(data, "SaveData.xml")
        write_notes(notes, args.notes)
        script = os.path.join(work, "first-frame.txt")
        with open(script, "w") as f:
            f.write("prefs\n")
        runs = []
        for program in args.programs:
            app = [program, "--data-dir", data, "--headless", "--scene", "31-05-18",
                   "--pref", "FIRST_RUN=1", "--pref", "LANGUAGE=2", "--script", script]
            runs.append({"program": program, "app": app, "version": [program, "--version"],
                         "firsts": [], "ends": [], "versions": []})
        # One of each first, so that the page cache holds the programs and the file.
        for run in runs:
            to_first_line(run["version"], env)
            to_first_line(run["app"], env)
        for _ in range(args.rounds):
            for run in runs:
                run["versions"].append(to_first_line(run["version"], env)[0])
                first, end = to_first_line(run["app"], env)
                run["firsts"].append(first)
                run["ends"].append(end)
        size = os.path.getsize(notes)
    ms = lambda values: statistics.median(values) * 1000
    print(f"notes {args.notes}\nfile_bytes {size}\nrounds {args.rounds}")
    for run in runs:
        if len(runs) > 1:
            print(f"program {run['program']}")
        print(f"version_ms {ms(run['versions']):.1f}\nfirst_frame_ms {ms(run['firsts']):.1f}\n"
              f"exit_ms {ms(run['ends']):.1f}")
        print(f"ratio {ms(run['firsts']) / ms(run['versions']):.2f}")


if __name__ == "__main__":
    main()

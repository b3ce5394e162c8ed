"""Running the two programs on a worker: ``talverin`` on a text in a directory of its own, and
``morvak`` for counting and merging. Both are found on the worker's PATH. A run that fails
raises ProgramFailure with the program's own message.
"""
import os
import subprocess

# The line talverin's failure report ends with, after its message.
_REPORT_MARK = " in module TALVERIN at address "
NO_WORD = "Input past end of file"
# Failures that a line of the text causes, and so have a line to point at.
LINE_FAILURES = ("Illegal function call", "Out of string space")


class ProgramFailure(Exception):
    """A program ended with a failure; `message` is its report, one line."""

    def __init__(self, message):
        super().__init__(message)
        self.message = message

    def __reduce__(self):
        return (ProgramFailure, (self.message,))


def base_name(text_name):
    """talverin's BaseName for a text named so: the name upper-cased (a-z only) less its last
    three characters."""
    return os.fsencode(text_name).upper()[:-3]


def run_talverin(directory, text_name):
    """Runs ``talverin text_name`` in `directory`; returns the word list's path. A failure
    raises ProgramFailure with talverin's report line."""
    try:
        done = subprocess.run(["talverin", text_name], cwd=directory, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False)
    except FileNotFoundError:
        raise ProgramFailure("talverin is not on the worker's PATH") from None
    if done.returncode != 0:
        report = [line for line in done.stdout.decode("latin-1").splitlines() if _REPORT_MARK in line]
        raise ProgramFailure(report[-1].strip() if report else f"talverin ended with status {done.returncode}")
    return os.path.join(os.fsencode(directory), base_name(text_name) + b"wrd")


def derived_files(directory, text_name):
    """The paths of the unsorted word file, the sorted word file and the word list."""
    base = os.path.join(os.fsencode(directory), base_name(text_name))
    return base + b"uw", base + b"sw", base + b"wrd"


def run_morvak(arguments):
    """Runs morvak with `arguments`; a failure raises ProgramFailure with its message."""
    try:
        done = subprocess.run(["morvak", *arguments], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, check=False)
    except FileNotFoundError:
        raise ProgramFailure("morvak is not on the worker's PATH") from None
    if done.returncode != 0:
        message = done.stderr.decode("utf-8", "replace").strip().splitlines()
        raise ProgramFailure(message[-1] if message else f"morvak ended with status {done.returncode}")

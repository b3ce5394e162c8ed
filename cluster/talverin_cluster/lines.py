"""Where talverin's reader cuts bytes into lines, for the pieces and for the failure report.

A CR ends a line, and an LF directly after it belongs to no line; an LF stays in the line, and
so does a CR directly after such an LF (a NUL between them, dropped from the line, breaks that
link); the data ends at the first Ctrl-Z. Nothing here reads words or enforces limits: that is
talverin's own work on each piece.
"""
import re

CR = 0x0D
LF = 0x0A
CTRL_Z = b"\x1a"

_LINE_BYTES = re.compile(rb"[\r\n\x00]")


def is_sure_line_end(data, at):
    """Whether the CR at data[at] ends a line wherever the line began: the byte before it is
    not an LF (a CR after an LF may belong to the line)."""
    return data[at] == CR and (at == 0 or data[at - 1] != LF)


def line_starts(data):
    """The offsets at which the lines of `data` (which holds no Ctrl-Z) begin, then its
    length: line k is data[starts[k]:starts[k + 1]], its line end included."""
    starts = [0]
    kept_lf_at = -2  # the offset of the last LF that stayed in its line
    ending_lf_at = -1  # the offset of the last LF that ended a line with the CR before it
    for match in _LINE_BYTES.finditer(data):
        at = match.start()
        byte = data[at]
        if byte == LF:
            if at != ending_lf_at:
                kept_lf_at = at
            continue
        if byte != CR or kept_lf_at == at - 1:
            continue
        next_start = at + 1
        if next_start < len(data) and data[next_start] == LF:
            ending_lf_at = next_start
            next_start += 1
        starts.append(next_start)
    if starts[-1] == len(data):
        starts.pop()
    starts.append(len(data))
    return starts


def count_lines(data):
    """How many lines `data` (which holds no Ctrl-Z) reads as."""
    if not data:
        return 0
    # Without NUL, and with every LF directly after a CR, every CR ends a line.
    if b"\x00" not in data and data.count(b"\n") == data.count(b"\r\n"):
        return data.count(b"\r") + (0 if data[-1] in (CR, LF) else 1)
    return len(line_starts(data)) - 1

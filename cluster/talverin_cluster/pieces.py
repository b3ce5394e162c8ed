"""Cutting texts into pieces that begin at line starts, so that talverin run on each piece
reads the same lines as on the whole text.

A piece ends after a CR that ends a line wherever that line began (its byte before is not an
LF), with the LF directly after it when there is one: a CR at the end of a stretch followed by
an LF in the next belongs, with that LF, to the first. A text with no such CR near a place to
cut is cut less often. Where a text's data ends (its first Ctrl-Z) is left to the pieces: the
piece that holds it says so, and the pieces after it are dropped (tasks.py).
"""
import os
from dataclasses import dataclass

from talverin_cluster.lines import LF, is_sure_line_end

WINDOW = 64 * 1024


@dataclass(frozen=True)
class Piece:
    text_index: int
    text: str  # the text's path, absolute
    number: int  # within the text, from 0
    start: int
    end: int


def line_end_after(fd, at, size):
    """The first offset >= `at` (> 0) where a line surely begins, or `size`."""
    # A start at `at` follows a CR at at - 1, whose byte before tells whether it ends a line.
    position = max(at - 2, 0)
    index = at - 1 - position
    while position < size:
        window = os.pread(fd, WINDOW + 2, position)
        limit = min(len(window), WINDOW + 1)
        while True:
            index = window.find(b"\r", index, limit)
            if index < 0:
                break
            if (index > 0 or position == 0) and is_sure_line_end(window, index):
                end = position + index + 1
                if index + 1 < len(window) and window[index + 1] == LF:
                    end += 1
                return min(end, size)
            index += 1
        position += WINDOW
        index = 1
    return size


def cut_text(text_index, path, piece_count):
    """The pieces of one text, about `piece_count` of them, covering it whole."""
    fd = os.open(path, os.O_RDONLY)
    try:
        size = os.fstat(fd).st_size
        pieces = []
        start = 0
        for k in range(1, piece_count):
            if start >= size:
                break
            target = size * k // piece_count
            if target <= start:
                continue
            end = line_end_after(fd, target, size)
            if end >= size:
                break
            pieces.append(Piece(text_index, path, len(pieces), start, end))
            start = end
        pieces.append(Piece(text_index, path, len(pieces), start, size))
        return pieces
    finally:
        os.close(fd)


def piece_counts(sizes, pieces):
    """How many pieces each text gets of `pieces` in all: in proportion to its size, at least one."""
    total = sum(sizes)
    if total == 0:
        return [1 for _ in sizes]
    return [max(1, round(pieces * size / total)) for size in sizes]


def plan_pieces(paths, pieces):
    """The pieces of every text, in text order."""
    sizes = [os.stat(path).st_size for path in paths]
    planned = []
    for index, (path, count) in enumerate(zip(paths, piece_counts(sizes, pieces))):
        planned.extend(cut_text(index, path, count))
    return planned

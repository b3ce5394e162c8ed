"""The tasks a worker runs, each in a scratch directory of its own under the job's.

run_piece copies a piece's bytes (up to a Ctrl-Z, where the text's data ends) and runs
talverin on them, and with counts ``morvak -c`` on its unsorted word file; it keeps only the
word list (and the counted words). merge_nodes merges the results of several tasks, in text
order, with ``morvak -m``: within a text it drops what follows the piece where the data ended,
and a failure goes on up in place of a result. No task raises: what failed is part of what it
returns, so that a failure after the end of a text's data can be dropped like its piece.
"""
import os
import shutil
from dataclasses import dataclass
from typing import Optional

from talverin_cluster.lines import CTRL_Z, count_lines, line_starts
from talverin_cluster.programs import (LINE_FAILURES, NO_WORD, ProgramFailure, derived_files, run_morvak,
                                       run_talverin)

COPY_BLOCK = 4 << 20


@dataclass
class Failure:
    message: str  # the program's own report
    text_index: Optional[int] = None
    piece_start: Optional[int] = None  # the failing piece's, when a piece failed
    piece_number: Optional[int] = None
    line_offset: Optional[int] = None  # the failing line's, within the piece, when known
    line_in_piece: Optional[int] = None  # from 1


@dataclass
class Node:
    """What a task gives: its directory, the word list and counted words in it, whether the
    text's data ended in it, and a failure in place of all that."""
    directory: Optional[str] = None
    words: Optional[bytes] = None
    counts: Optional[bytes] = None
    ended: bool = False
    failure: Optional[Failure] = None
    # talverin's report for a piece with no word, for a job in which no piece has one.
    no_word_report: Optional[str] = None


def remove_directory(directory):
    if directory is not None:
        shutil.rmtree(directory, ignore_errors=True)


def copy_piece(piece, destination):
    """Copies the piece's bytes to `destination`, up to its first Ctrl-Z; whether it held one."""
    fd = os.open(piece.text, os.O_RDONLY)
    try:
        with open(destination, "xb") as out:
            position = piece.start
            while position < piece.end:
                block = os.pread(fd, min(COPY_BLOCK, piece.end - position), position)
                if not block:
                    break
                stop = block.find(CTRL_Z)
                if stop >= 0:
                    out.write(block[:stop])
                    return True
                out.write(block)
                position += len(block)
        return False
    finally:
        os.close(fd)


def run_piece(piece, scratch, text_name, with_counts):
    directory = os.path.join(scratch, f"piece-{piece.text_index}-{piece.number}")
    try:
        # What a run of this task on a worker that died left is cleared first. Not makedirs:
        # a job whose scratch has gone (stopped, cleaned up) must not make it again.
        remove_directory(directory)
        os.mkdir(directory)
        text_copy = os.path.join(directory, text_name)
        ended = copy_piece(piece, text_copy)
        unsorted, sorted_words, _ = derived_files(directory, text_name)
        node = Node(directory=directory, ended=ended)
        try:
            node.words = run_talverin(directory, text_name)
        except ProgramFailure as failure:
            if not (failure.message.startswith(NO_WORD) and os.path.getsize(unsorted) == 0):
                located = locate_failure(directory, text_name, failure.message)
                remove_directory(directory)
                return Node(ended=ended, failure=Failure(failure.message, piece.text_index, piece.start,
                                                         piece.number, *located))
            node.words = derived_files(directory, text_name)[2]
            node.no_word_report = failure.message
        if with_counts:
            node.counts = os.path.join(os.fsencode(directory), b"counted")
            run_morvak(["-c", unsorted, node.counts])
        for done in (text_copy, unsorted, sorted_words):
            os.unlink(done)
        return node
    except (ProgramFailure, OSError) as failure:
        remove_directory(directory)
        message = failure.message if isinstance(failure, ProgramFailure) else str(failure)
        return Node(failure=Failure(message, piece.text_index, piece.start, piece.number))


def locate_failure(directory, text_name, message):
    """The offset and number (from 1) of the piece's line at which talverin fails with
    `message`: the first line whose lines up to it make talverin fail so, found by halving.
    Nothing for a failure no line causes (a full disk, a name talverin refuses)."""
    if not message.startswith(LINE_FAILURES):
        return None, None
    with open(os.path.join(directory, text_name), "rb") as text:
        data = text.read()
    starts = line_starts(data)
    probe = os.path.join(directory, "probe")

    def fails_within(lines):
        remove_directory(probe)
        os.mkdir(probe)
        with open(os.path.join(probe, text_name), "wb") as part:
            part.write(data[:starts[lines]])
        try:
            run_talverin(probe, text_name)
        except ProgramFailure as failure:
            return failure.message == message
        return False

    # A failure that an empty text meets too (the text's name) is no line's.
    if fails_within(0):
        remove_directory(probe)
        return None, None
    low, high = 1, len(starts) - 1
    while low < high:
        middle = (low + high) // 2
        if fails_within(middle):
            high = middle
        else:
            low = middle + 1
    remove_directory(probe)
    return starts[low - 1], low


def count_piece_lines(piece):
    """How many lines the piece reads as (it holds no Ctrl-Z)."""
    fd = os.open(piece.text, os.O_RDONLY)
    try:
        return count_lines(os.pread(fd, piece.end - piece.start, piece.start))
    finally:
        os.close(fd)


def merge_nodes(nodes, directory, within_text, final, with_counts):
    """Merges the nodes, in text order, into one in `directory`. Within a text, the nodes
    after the first whose data ended are dropped; the first failure met stands for all. The
    final node's counted words are ordered by count."""
    kept = []
    failed = None
    for node in nodes:
        if node.failure is not None:
            failed = node
            break
        kept.append(node)
        if within_text and node.ended:
            break
    for node in nodes:
        if not any(node is taken for taken in kept):
            remove_directory(node.directory)
    if failed is not None:
        for node in kept:
            remove_directory(node.directory)
        return failed
    if len(kept) == 1 and not final:
        return kept[0]
    merged = Node(directory=directory, ended=within_text and any(node.ended for node in kept),
                  no_word_report=next((node.no_word_report for node in kept if node.no_word_report), None))
    try:
        remove_directory(directory)
        os.mkdir(directory)
        merged.words = os.path.join(os.fsencode(directory), b"words")
        if len(kept) == 1:
            os.rename(kept[0].words, merged.words)
        else:
            run_morvak(["-m", "-u", "-o", merged.words, *[node.words for node in kept]])
        if with_counts:
            merged.counts = os.path.join(os.fsencode(directory), b"counted")
            by_count = ["--by-count"] if final else []
            run_morvak(["-m", "-c", *by_count, "-o", merged.counts, *[node.counts for node in kept]])
    except (ProgramFailure, OSError) as failure:
        remove_directory(directory)
        message = failure.message if isinstance(failure, ProgramFailure) else str(failure)
        merged = Node(failure=Failure(message))
    for node in kept:
        remove_directory(node.directory)
    return merged

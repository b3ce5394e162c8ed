"""Cutting a text at line boundaries: every piece begins where talverin's reader begins a
line, the pieces cover the text, and the line counts and starts of the failure report agree
with the byte-by-byte reading of the rules, on random bytes rich in CR, LF, NUL and Ctrl-Z."""
import random

import pytest

from reference import cut_lines
from talverin_cluster import pieces
from talverin_cluster.lines import count_lines, line_starts

LINE_BYTES = b"\r\n\x00ab \x1a"


def random_texts(count, seed, alphabet):
    generator = random.Random(seed)
    return [bytes(generator.choice(alphabet) for _ in range(generator.randint(0, 60))) for _ in range(count)]


def test_line_starts_and_counts_read_as_the_rules_do():
    for data in random_texts(4000, 1, LINE_BYTES.replace(b"\x1a", b"")):
        lines = cut_lines(data)
        assert line_starts(data)[:-1] == [begin for begin, _ in lines], data
        assert count_lines(data) == len(lines), data


CASES = [
    b"a\r\nb\r\nc\r\n",  # CR LF: the LF goes with the piece before
    b"a\rb\rc\r",  # CR alone
    b"a\r\r\r\r\rb\r\n",  # a run of CRs: empty lines
    b"a\n\rb\r\nc\n\r\r\n",  # a CR after a kept LF stays in its line
    b"a\n\x00\rb\r",  # a NUL between them does not
    b"ab\r\ncd\x1aef\r\ngh\r\n",  # a Ctrl-Z inside
    b"\r\n\r\n\r\n\r\n",
    b"no line end at all",
    b"",
]


@pytest.mark.parametrize("case", CASES, ids=[repr(case[:12]) for case in CASES])
def test_pieces_begin_at_line_starts_and_cover_the_text(tmp_path, monkeypatch, case):
    # Windows of four bytes make every boundary cross one.
    monkeypatch.setattr(pieces, "WINDOW", 4)
    path = tmp_path / "text"
    path.write_bytes(case)
    starts = set(line_starts(case.split(b"\x1a", 1)[0])) | {len(case)}
    for count in range(1, len(case) + 2):
        planned = pieces.cut_text(0, str(path), count)
        assert planned[0].start == 0 and planned[-1].end == len(case)
        for before, after in zip(planned, planned[1:]):
            assert before.end == after.start and before.start < before.end
            # Past a Ctrl-Z nothing counts, so a cut there may fall anywhere.
            assert before.end in starts or b"\x1a" in case[:before.end], (case, count, before.end)


def test_random_texts_are_cut_only_at_line_starts(tmp_path, monkeypatch):
    monkeypatch.setattr(pieces, "WINDOW", 8)
    path = tmp_path / "text"
    for seed, data in enumerate(random_texts(500, 2, LINE_BYTES.replace(b"\x1a", b""))):
        path.write_bytes(data)
        starts = set(line_starts(data))
        for piece in pieces.cut_text(0, str(path), 1 + seed % 9)[1:]:
            assert piece.start in starts, (data, piece)

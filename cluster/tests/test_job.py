"""Jobs on a local cluster of three worker processes, against talverin and morvak run on the
whole text: small generated texts cut into many pieces, so that pieces begin and end at CR, at
CR LF, inside runs of CRs, next to kept LFs and at a Ctrl-Z, and texts shorter than a piece;
several texts as one; a line too long or a word too long fails the job with talverin's
message, the text's name, the line's byte offset and number, and leaves the old word list and
no scratch files behind."""
import os
import random
import subprocess

import pytest

from conftest import COMMAND, whole_text_results
from reference import cut_lines
from talverin_cluster.job import Job, JobFailure
from talverin_cluster.tasks import Node, merge_nodes

WORDS = [b"The", b"keeper's", b"log", b"storm", b"and", b"mother-in-law's", b"O'Neil", b"rock-'n'-roll", b"x",
         b"abc123def", b"caf\xe9", b"A", b"well-known", b"'tis"]
LINE_ENDS = [b"\r\n", b"\r", b"\r\r\r", b"\r\n\r\n", b"\n\r\n", b"\n\x00\r", b"\x00\r\n"]


def generated_text(seed, lines, ctrl_z_at=None):
    generator = random.Random(seed)
    out = []
    for number in range(lines):
        if number == ctrl_z_at:
            out.append(b"\x1a" + b" ".join(WORDS) + b"\r\n")
        words = [generator.choice(WORDS) for _ in range(generator.randint(0, 7))]
        out.append(b" ".join(words) + generator.choice(LINE_ENDS))
    return b"".join(out)


def run_job(client, tmp_path, texts, pieces, counts=True):
    paths = []
    for number, data in enumerate(texts):
        path = tmp_path / f"text{number}.txt"
        path.write_bytes(data)
        paths.append(str(path))
    output = tmp_path / "out.wrd"
    frequency = tmp_path / "out.cnt"
    Job(client, paths, str(output), str(frequency) if counts else None, pieces=pieces).run()
    assert sorted(name for name in os.listdir(tmp_path) if name.startswith(".")) == []
    return output.read_bytes(), frequency.read_bytes() if counts else None


TEXTS = [
    ("many pieces", generated_text(1, 400), 60),
    ("one piece", generated_text(2, 50), 1),
    ("more pieces than lines", generated_text(3, 12), 40),
    ("a Ctrl-Z inside", generated_text(4, 300, ctrl_z_at=170), 45),
    ("a Ctrl-Z in the first line", b"a b\x1a" + generated_text(5, 100), 20),
    ("a text shorter than one piece", b"Short text", 1),
    ("runs of CRs only", b"one\r\r\r\r\r\r\r\r\r\rtwo\r\r\r\r\r\r\r\rthree", 12),
    ("no line end", b"a b c " * 40, 7),
]


@pytest.mark.parametrize("name, data, pieces", TEXTS, ids=[name for name, _, _ in TEXTS])
def test_a_text_gives_the_word_list_and_frequency_list_of_the_whole(client, tmp_path, name, data, pieces):
    expected_words, expected_counts = whole_text_results(str(tmp_path / "whole"), data)
    words, counts = run_job(client, tmp_path, [data], pieces)
    assert words == expected_words, name
    assert counts == expected_counts, name


def test_several_texts_give_the_results_of_their_concatenation(client, tmp_path):
    texts = [generated_text(6, 150) + b"\r\n", generated_text(7, 5) + b"\r\n", generated_text(8, 200) + b"\r\n"]
    expected_words, expected_counts = whole_text_results(str(tmp_path / "whole"), b"".join(texts))
    assert run_job(client, tmp_path, texts, 25) == (expected_words, expected_counts)


def test_pieces_without_words_are_empty_and_a_job_without_any_fails(client, tmp_path):
    data = b"\r\n".join([b"123 456"] * 30 + [b"word"] + [b"--- 7"] * 30)
    assert run_job(client, tmp_path, [data], 20, counts=False)[0] == b"word\r\n"
    _, report = whole_text_results(str(tmp_path / "whole"), b"123\r\n")
    with pytest.raises(JobFailure) as failure:
        run_job(client, tmp_path, [b"123\r\n" * 20], 5)
    assert str(failure.value) == f"{report}: the texts hold no word"


@pytest.mark.parametrize("culprit", [b"y" * 32767, b"w" * 30000], ids=["line too long", "word too long"])
def test_a_failing_line_names_the_text_its_offset_and_number(client, tmp_path, culprit):
    before = generated_text(9, 250)
    data = before + b"\r\n" + culprit + b"\r\n" + generated_text(10, 250)
    _, report = whole_text_results(str(tmp_path / "whole"), data)
    offset, = [begin for begin, line in cut_lines(data) if line == culprit]
    number = [begin for begin, _ in cut_lines(data)].index(offset) + 1
    (tmp_path / "out.wrd").write_bytes(b"old\r\n")
    with pytest.raises(JobFailure) as failure:
        run_job(client, tmp_path, [data], 30)
    assert str(failure.value) == f"'{tmp_path}/text0.txt', line {number} (byte offset {offset}): {report}"
    assert (tmp_path / "out.wrd").read_bytes() == b"old\r\n"
    assert not (tmp_path / "out.cnt").exists()
    assert [name for name in os.listdir(tmp_path) if name.startswith(".")] == []


def test_a_failure_after_the_end_of_the_data_does_not_count(client, tmp_path):
    data = generated_text(11, 100) + b"\x1a" + b"z" * 40000 + b"\r\n" + generated_text(12, 100)
    expected_words, expected_counts = whole_text_results(str(tmp_path / "whole"), data)
    assert run_job(client, tmp_path, [data], 20) == (expected_words, expected_counts)


def test_a_merge_refuses_a_word_list_out_of_order(tmp_path):
    nodes = []
    for number, words in enumerate([b"a\r\nc\r\n", b"d\r\nb\r\n"]):
        directory = tmp_path / f"node{number}"
        directory.mkdir()
        (directory / "words").write_bytes(words)
        nodes.append(Node(directory=str(directory), words=os.fsencode(directory / "words")))
    merged = merge_nodes(nodes, str(tmp_path / "merged"), within_text=True, final=False, with_counts=False)
    assert merged.failure.message == f"morvak: '{tmp_path}/node1/words' is not in order: line 2 sorts before line 1"
    assert os.listdir(tmp_path) == []


def test_the_command_fails_with_one_line_and_writes_nothing(tmp_path):
    (tmp_path / "bad.txt").write_bytes(b"good words\r\n" + b"q" * 33000 + b"\r\n")
    (tmp_path / "out.wrd").write_bytes(b"old\r\n")
    run = subprocess.run([COMMAND, "--workers", "2", "--pieces", "3", "bad.txt", "-o", "out.wrd", "--counts", "c"],
                         cwd=tmp_path, capture_output=True, check=False)
    assert run.returncode == 1
    assert run.stderr.decode().startswith("talverin-cluster: 'bad.txt', line 2 (byte offset 12): Illegal function call")
    assert run.stderr.decode().count("\n") == 1
    assert sorted(os.listdir(tmp_path)) == ["bad.txt", "out.wrd"]
    assert (tmp_path / "out.wrd").read_bytes() == b"old\r\n"


def test_a_text_is_never_replaced_by_a_result(client, tmp_path):
    (tmp_path / "book.txt").write_bytes(b"some words\r\n")
    for word_list, counts in [("book.txt", None), ("out.wrd", "book.txt")]:
        with pytest.raises(JobFailure) as failure:
            Job(client, [str(tmp_path / "book.txt")], str(tmp_path / word_list),
                counts and str(tmp_path / counts)).run()
        assert str(failure.value) == f"'{tmp_path / 'book.txt'}' would replace the text '{tmp_path / 'book.txt'}'"
    assert sorted(os.listdir(tmp_path)) == ["book.txt"]
    assert (tmp_path / "book.txt").read_bytes() == b"some words\r\n"


def test_a_failure_of_the_texts_own_name_points_at_no_line(client, tmp_path):
    # A command tail of two characters is too short for talverin, whatever the text holds.
    (tmp_path / "whole").mkdir()
    (tmp_path / "whole" / "ab").write_bytes(b"some words\r\n")
    run = subprocess.run(["talverin", "ab"], cwd=tmp_path / "whole", stdout=subprocess.PIPE, check=False)
    report = run.stdout.decode().strip().splitlines()[-1]
    (tmp_path / "ab").write_bytes(b"some words\r\n" * 50)
    with pytest.raises(JobFailure) as failure:
        Job(client, [str(tmp_path / "ab")], str(tmp_path / "out.wrd"), pieces=3).run()
    assert str(failure.value) == f"'{tmp_path / 'ab'}', in the piece from line 1 (byte offset 0): {report}"


def test_a_link_stays_and_standard_output_is_written_in_order(client, tmp_path):
    data = generated_text(6, 80)
    expected_words, expected_counts = whole_text_results(str(tmp_path / "whole"), data)
    (tmp_path / "book.txt").write_bytes(data)
    # A symbolic link keeps leading where it led; the file it leads to gets the word list.
    (tmp_path / "real.wrd").write_bytes(b"old\r\n")
    os.symlink("real.wrd", tmp_path / "out.wrd")
    Job(client, [str(tmp_path / "book.txt")], str(tmp_path / "out.wrd"), pieces=5).run()
    assert os.readlink(tmp_path / "out.wrd") == "real.wrd"
    assert (tmp_path / "real.wrd").read_bytes() == expected_words
    # /dev/stdout (a pipe here, on another file system than the scratch) is written through
    # the descriptor, and stays the link it is; so does a FIFO.
    run = subprocess.run([COMMAND, "--workers", "2", "--pieces", "4", "book.txt", "-o", "/dev/stdout",
                          "--counts", "/dev/fd/1"], cwd=tmp_path, capture_output=True, check=False)
    assert run.returncode == 0, run.stderr
    assert run.stdout == expected_words + expected_counts
    assert os.path.islink("/dev/stdout")
    assert sorted(os.listdir(tmp_path)) == ["book.txt", "out.wrd", "real.wrd", "whole"]

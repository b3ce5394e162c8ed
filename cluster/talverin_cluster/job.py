"""One job on a cluster: plans the pieces of the texts, submits a task for each and a tree of
merges over them (each text's pieces first, then the texts), waits for the result and puts
the word list (and the frequency list) in place. Everything the tasks write lies in one
scratch directory, removed at the end however the job ends. A failure raises JobFailure with
the line to report.
"""
import errno
import importlib.util
import os
import shutil
import stat
import sys
import tempfile
import time
import uuid

from talverin_cluster.pieces import plan_pieces
from talverin_cluster.tasks import count_piece_lines, merge_nodes, run_piece

PIECE_BYTES = 32 << 20  # the default piece size
# A task still running when the job ends makes its next file within a second or so.
REMOVE_TRIES = 50
REMOVE_PAUSE_SECONDS = 0.1
# Merges run before further pieces, so that the pieces' files are merged away early.
MERGE_PRIORITY = 1


class JobFailure(Exception):
    pass


class Job:
    def __init__(self, client, texts, word_list, counts_file=None, pieces=None, fan_in=8, scratch_parent=None,
                 show_progress=False):
        self.client = client
        self.texts = texts
        self.paths = [os.path.abspath(text) for text in texts]
        self.word_list = word_list
        self.counts_file = counts_file
        self.pieces = pieces
        self.fan_in = max(2, fan_in)
        self.scratch_parent = scratch_parent or os.path.dirname(os.path.abspath(word_list))
        self.show_progress = show_progress
        self.token = uuid.uuid4().hex[:12]
        self.futures = []
        self.scratch = None

    def run(self):
        for text, path in zip(self.texts, self.paths):
            try:
                with open(path, "rb"):
                    pass
            except OSError as error:
                raise JobFailure(f"cannot open '{text}': {error.strerror}") from None
            for result in (self.word_list, self.counts_file):
                if result is not None and os.path.exists(result) and os.path.samefile(result, path):
                    raise JobFailure(f"'{result}' would replace the text '{text}'")
        try:
            self.scratch = tempfile.mkdtemp(prefix=".talverin-cluster-", dir=self.scratch_parent)
        except OSError as error:
            raise JobFailure(f"cannot make a scratch directory in '{self.scratch_parent}': {error.strerror}") from None
        try:
            self._run_in_scratch()
        finally:
            self._clean_up()

    def _run_in_scratch(self):
        plan = plan_pieces(self.paths, self._piece_count())
        with_counts = self.counts_file is not None
        piece_futures = [
            self.client.submit(run_piece, piece, self.scratch, os.path.basename(self.paths[piece.text_index]),
                               with_counts, key=f"piece-{self.token}-{piece.text_index}-{piece.number}", pure=False)
            for piece in plan
        ]
        self.futures.extend(piece_futures)
        roots = []
        for index in range(len(self.paths)):
            of_text = [future for piece, future in zip(plan, piece_futures) if piece.text_index == index]
            roots.extend(self._reduce(of_text, within_text=True, down_to=1))
        top = self._reduce(roots, within_text=False, down_to=self.fan_in)
        final = self._merge(top, within_text=False, final=True)
        if self.show_progress:
            self._show_progress(piece_futures)
        result = final.result()
        if result.failure is not None:
            raise JobFailure(self._describe(result.failure, plan))
        if os.path.getsize(result.words) == 0 and result.no_word_report:
            raise JobFailure(f"{result.no_word_report}: the texts hold no word")
        commit(result.words, self.word_list)
        if with_counts:
            commit(result.counts, self.counts_file)

    def _piece_count(self):
        if self.pieces:
            return self.pieces
        total = sum(os.path.getsize(path) for path in self.paths)
        workers = max(1, len(self.client.scheduler_info().get("workers", {})))
        return max(workers, -(-total // PIECE_BYTES))

    def _merge(self, group, within_text, final):
        number = len(self.futures)
        directory = os.path.join(self.scratch, f"merge-{number}")
        future = self.client.submit(merge_nodes, group, directory, within_text, final, self.counts_file is not None,
                                    key=f"merge-{self.token}-{number}", priority=MERGE_PRIORITY, pure=False)
        self.futures.append(future)
        return future

    def _reduce(self, level, within_text, down_to):
        while len(level) > down_to:
            level = [self._merge(level[i:i + self.fan_in], within_text, final=False)
                     for i in range(0, len(level), self.fan_in)]
        return level

    def _show_progress(self, piece_futures):
        from distributed import progress
        # The dashboard serves pages only where its plotting library is installed.
        if importlib.util.find_spec("bokeh") is not None and self.client.dashboard_link:
            print(f"dashboard: {self.client.dashboard_link}", file=sys.stderr)
        try:
            progress(piece_futures, multi=False)
        finally:
            # Whatever comes next, a failure or a stop included, begins a line of its own.
            sys.stdout.write("\n")
            sys.stdout.flush()

    def _describe(self, failure, plan):
        if failure.text_index is None:
            return f"merging: {failure.message}"
        text = self.texts[failure.text_index]
        before = [piece for piece in plan
                  if piece.text_index == failure.text_index and piece.number < failure.piece_number]
        lines_before = sum(self.client.gather(self.client.map(count_piece_lines, before, pure=False))) if before else 0
        if failure.line_in_piece is None:
            return (f"'{text}', in the piece from line {lines_before + 1} (byte offset {failure.piece_start}): "
                    f"{failure.message}")
        return (f"'{text}', line {lines_before + failure.line_in_piece} "
                f"(byte offset {failure.piece_start + failure.line_offset}): {failure.message}")

    def _clean_up(self):
        # Only what still runs is cancelled: cancelling finished tasks waits on the scheduler.
        running = [future for future in self.futures if not future.done()]
        if running:
            try:
                self.client.cancel(running)
            except Exception:  # a client already closing cancels nothing more
                pass
        self.futures = []
        remove_scratch(self.scratch)


def remove_scratch(scratch):
    """Removes the scratch directory; tries again while a task still running makes files in
    it. Once it is gone it stays gone: every file a task makes lies in a directory of it."""
    if scratch is None:
        return
    for _ in range(REMOVE_TRIES):
        shutil.rmtree(scratch, ignore_errors=True)
        if not os.path.exists(scratch):
            return
        time.sleep(REMOVE_PAUSE_SECONDS)


def commit(source, destination):
    """Puts the finished file in place of `destination`. A regular file is replaced at once
    (beside it first when the scratch lies on another file system); a symbolic link stays and
    the file it leads to is replaced. What is not a regular file (a FIFO, a device, the pipe
    behind /dev/stdout) and a name that leads to one of the process's own descriptors
    (/dev/stdout, /dev/fd/N) are written in order, never renamed over."""
    if writes_in_order(destination):
        write_in_order(source, destination)
        return
    destination = os.path.realpath(destination)
    try:
        os.replace(source, destination)
        return
    except OSError as error:
        if error.errno != errno.EXDEV:
            raise JobFailure(f"cannot replace '{os.fsdecode(destination)}': {error.strerror}") from None
    directory = os.path.dirname(destination)
    fd, temporary = tempfile.mkstemp(prefix=".talverin-cluster-", dir=directory)
    try:
        with os.fdopen(fd, "wb") as out, open(source, "rb") as src:
            shutil.copyfileobj(src, out, 1 << 20)
        os.replace(temporary, destination)
    except OSError as error:
        os.unlink(temporary)
        raise JobFailure(f"cannot replace '{os.fsdecode(destination)}': {error.strerror}") from None


def writes_in_order(destination):
    """True when `destination` is not a regular file, or leads through /proc to an open file of
    the process: renaming over it would replace the link (as root, /dev/stdout itself)."""
    try:
        if not stat.S_ISREG(os.stat(destination).st_mode):
            return True
    except FileNotFoundError:
        pass
    path = os.path.abspath(destination)
    for _ in range(40):
        parent = os.path.realpath(os.path.dirname(path))
        if parent == "/proc" or parent.startswith("/proc/"):
            return True
        if not os.path.islink(path):
            return False
        path = os.path.join(parent, os.readlink(path))
    return False


def write_in_order(source, destination):
    try:
        with open(destination, "wb") as out, open(source, "rb") as src:
            shutil.copyfileobj(src, out, 1 << 20)
    except OSError as error:
        raise JobFailure(f"cannot write '{os.fsdecode(destination)}': {error.strerror}") from None

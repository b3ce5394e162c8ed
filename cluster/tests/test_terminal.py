"""The command at a terminal (a pseudo-terminal): Dask's progress bar shows the pieces done,
and Ctrl-C typed while the pieces run stops the job with status 130, one line saying so, no
word list written and every scratch file removed."""
import fcntl
import os
import select
import subprocess
import termios

from conftest import COMMAND
from test_job import generated_text

# The most any read from the terminal may wait for its next bytes.
READ_BOUND_SECONDS = 60


def read_until(master, wanted):
    seen = b""
    while wanted not in seen:
        ready, _, _ = select.select([master], [], [], READ_BOUND_SECONDS)
        assert ready, f"nothing more at the terminal; so far {seen[-200:]!r}"
        try:
            chunk = os.read(master, 4096)
        except OSError:  # the other side has closed
            chunk = b""
        assert chunk, f"the terminal closed before {wanted!r}; so far {seen[-200:]!r}"
        seen += chunk
    return seen


def read_to_end(master):
    seen = b""
    while True:
        ready, _, _ = select.select([master], [], [], READ_BOUND_SECONDS)
        if not ready:
            return seen
        try:
            chunk = os.read(master, 4096)
        except OSError:
            return seen
        if not chunk:
            return seen
        seen += chunk


def test_ctrl_c_stops_the_job_and_removes_its_scratch(tmp_path):
    (tmp_path / "big.txt").write_bytes(generated_text(20, 20000))
    (tmp_path / "out.wrd").write_bytes(b"old\r\n")
    master, slave = os.openpty()

    def take_terminal():
        os.setsid()
        fcntl.ioctl(slave, termios.TIOCSCTTY, 0)

    child = subprocess.Popen([COMMAND, "--workers", "2", "--pieces", "400", "big.txt", "-o", "out.wrd", "--counts",
                              "out.cnt"], cwd=tmp_path, stdin=slave, stdout=slave, stderr=slave,
                             preexec_fn=take_terminal)
    os.close(slave)
    try:
        read_until(master, b"% Completed")
        os.write(master, b"\x03")
        rest = read_to_end(master)
        assert child.wait() == 130
    finally:
        if child.poll() is None:
            child.kill()
        os.close(master)
    # The bar may be drawn once more before the signal is handled.
    assert rest.endswith(b"\r\ntalverin-cluster: stopped by a signal; scratch files removed\r\n")
    assert b"Traceback" not in rest
    assert sorted(os.listdir(tmp_path)) == ["big.txt", "out.wrd"]
    assert (tmp_path / "out.wrd").read_bytes() == b"old\r\n"

"""The command line: ``talverin-cluster [--scheduler ADDRESS] [--counts FILE] [--pieces N]
TEXT... -o WORDLIST``. Exit status 0 when the word list (and the frequency list) are in place,
1 on a failure, reported in one line on standard error with nothing written, 2 on a usage
error, 130 when stopped by Ctrl-C (143 by SIGTERM, 129 by SIGHUP), the scratch files removed.
"""
import argparse
import signal
import sys

from talverin_cluster.job import Job, JobFailure

PROGRAM = "talverin-cluster"
EXIT_FAILURE = 1
STOP_STATUS = 128


class Stopped(BaseException):
    def __init__(self, signal_number):
        super().__init__(signal_number)
        self.signal_number = signal_number


def parse(arguments):
    parser = argparse.ArgumentParser(
        prog=PROGRAM,
        description="The word list of texts, made on a Dask cluster by talverin and morvak: each text is cut "
                    "into pieces at line boundaries, talverin runs on each piece, and morvak merges the "
                    "pieces' word lists into one, the same bytes as talverin on the whole text (for several "
                    "texts, on each after the other).")
    parser.add_argument("texts", nargs="+", metavar="TEXT", help="a text file, read by talverin's line rules")
    parser.add_argument("-o", "--output", required=True, metavar="WORDLIST", help="the word list to write")
    parser.add_argument("--counts", metavar="FILE",
                        help="also write the frequency list, as morvak -c --by-count gives it")
    parser.add_argument("--scheduler", metavar="ADDRESS",
                        help="a running Dask scheduler (tcp://host:8786); default: a local cluster")
    parser.add_argument("--workers", type=positive, metavar="N",
                        help="worker processes of the local cluster (default: one per processor)")
    parser.add_argument("--pieces", type=positive, metavar="N",
                        help="pieces to cut the texts into (default: one per 32 MiB, at least one per worker)")
    parser.add_argument("--fan-in", type=positive, default=8, metavar="N",
                        help="word lists merged by one task (default 8)")
    parser.add_argument("--scratch", metavar="DIR",
                        help="where the tasks' files go, on a file system every worker shares "
                             "(default: the word list's directory)")
    return parser.parse_args(arguments)


def positive(text):
    try:
        value = int(text)
    except ValueError:
        value = 0
    if value < 1:
        raise argparse.ArgumentTypeError(f"not a positive number: '{text}'")
    return value


def _stop(signal_number, _frame):
    raise Stopped(signal_number)


def main(arguments):
    options = parse(arguments)
    from talverin_cluster.cluster import connect

    for number in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, _stop)
    signal.signal(signal.SIGINT, _stop)
    try:
        with connect(options.scheduler, options.workers) as client:
            Job(client, options.texts, options.output, options.counts, options.pieces, options.fan_in,
                options.scratch, show_progress=sys.stdout.isatty()).run()
    except JobFailure as failure:
        print(f"{PROGRAM}: {failure}", file=sys.stderr)
        return EXIT_FAILURE
    except Stopped as stop:
        print(f"{PROGRAM}: stopped by a signal; scratch files removed", file=sys.stderr)
        return STOP_STATUS + stop.signal_number
    return 0

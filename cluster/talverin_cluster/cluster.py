"""The cluster a job runs on: the one at a scheduler's address, or a local cluster of worker
processes on this machine, one per processor unless told. The local workers ignore Ctrl-C,
which the command handles itself, stopping them when it stops.
"""
import contextlib
import logging
import os
import signal

PACKAGE_PARENT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def processors():
    return len(os.sched_getaffinity(0))


@contextlib.contextmanager
def connect(scheduler=None, workers=None):
    """A distributed.Client for the job, closed (and a local cluster stopped) on leaving."""
    from distributed import Client, LocalCluster

    logging.getLogger("distributed").setLevel(logging.ERROR)
    if scheduler:
        with Client(scheduler) as client:
            yield client
        return
    # The workers find this package as the command does.
    path = os.environ.get("PYTHONPATH")
    os.environ["PYTHONPATH"] = PACKAGE_PARENT + (os.pathsep + path if path else "")
    previous = signal.signal(signal.SIGINT, signal.SIG_IGN)  # inherited by the worker processes
    try:
        cluster = LocalCluster(n_workers=workers or processors(), threads_per_worker=1, processes=True,
                               memory_limit=0, silence_logs=logging.CRITICAL,
                               dashboard_address=":0")
    finally:
        signal.signal(signal.SIGINT, previous)
    try:
        with Client(cluster) as client:
            try:
                yield client
            finally:
                # Once the job is over, stopping the cluster (cancelled coroutines, connections
                # closed under a heartbeat) logs tracebacks that say nothing about the job.
                logging.getLogger("distributed").setLevel(logging.CRITICAL)
    finally:
        cluster.close()


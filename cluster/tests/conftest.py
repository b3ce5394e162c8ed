"""What the cluster tests share: the built programs first on PATH (TALVERIN_BIN_DIR, else the
build folder), one local cluster of three worker processes for the whole session, and
talverin and morvak run on a whole text, whose results a job must give byte for byte."""
import os
import subprocess
import sys

import pytest

CLUSTER_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, CLUSTER_DIR)
BIN_DIR = os.environ.get("TALVERIN_BIN_DIR") or os.path.join(os.path.dirname(CLUSTER_DIR), "build")
os.environ["PATH"] = BIN_DIR + os.pathsep + os.environ.get("PATH", "")
COMMAND = os.path.join(CLUSTER_DIR, "talverin-cluster")


@pytest.fixture(scope="session")
def client():
    from talverin_cluster.cluster import connect

    with connect(workers=3) as connected:
        yield connected


def whole_text_results(directory, data):
    """talverin's word list of `data`, and morvak -c --by-count on its unsorted word file;
    None for the word list when talverin fails, with its report."""
    os.makedirs(directory)
    with open(os.path.join(directory, "whole.txt"), "wb") as text:
        text.write(data)
    run = subprocess.run(["talverin", "whole.txt"], cwd=directory, stdout=subprocess.PIPE, check=False)
    if run.returncode != 0:
        return None, run.stdout.decode("latin-1").strip().splitlines()[-1]
    subprocess.run(["morvak", "-c", "--by-count", "WHOLE.uw", "WHOLE.cnt"], cwd=directory, check=True)
    with open(os.path.join(directory, "WHOLE.wrd"), "rb") as words, open(os.path.join(directory, "WHOLE.cnt"), "rb") as counts:
        return words.read(), counts.read()

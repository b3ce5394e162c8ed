"""``python3 -m talverin_cluster``: the command line (cli.py)."""
import sys

if __name__ == "__main__":
    # Only when run: the local cluster's worker processes start by importing the main module.
    from talverin_cluster.cli import main

    sys.exit(main(sys.argv[1:]))

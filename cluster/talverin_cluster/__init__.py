"""The word list and the frequency list of a corpus on a Dask cluster.

The texts are cut into pieces at talverin's line boundaries; each piece is a task that runs
the real ``talverin`` on its bytes, and the pieces' word lists (and counted words) are merged
by a tree of ``morvak -m`` tasks into one result, byte-identical to one machine's.
"""

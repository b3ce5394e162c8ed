"""How talverin's reader cuts bytes into lines, written straight from its rules one byte at a
time, for the tests to hold the package's faster cutting against."""


def cut_lines(data):
    """The lines of `data` without their line ends, with the offset each begins at."""
    live = data.split(b"\x1a", 1)[0]
    lines = []
    i = 0
    while i < len(live):
        begin = i
        line = bytearray()
        kept_lf = False
        while i < len(live):
            byte = live[i]
            i += 1
            if byte == 0:
                kept_lf = False
            elif byte == 0x0A:
                line.append(byte)
                kept_lf = True
            elif byte == 0x0D and kept_lf:
                line.append(byte)
                kept_lf = False
            elif byte == 0x0D:
                if i < len(live) and live[i] == 0x0A:
                    i += 1
                break
            else:
                line.append(byte)
                kept_lf = False
        lines.append((begin, bytes(line)))
    return lines

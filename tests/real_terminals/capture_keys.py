"""Stands in for the converter to show what a terminal sends for a drop.

capture_keys.py FILE: sets the converter's title, turns on bracketed paste and
raw mode as the converter does, and writes each read as it came (milliseconds
since the first, then the bytes as a Python literal) to FILE until a read of
Enter alone, the key the harness types after the drop.
"""
import os
import sys
import termios
import time
import tty


def main(record_path):
    sys.stdout.write("\x1b]0;Trevok_2_Tgr\a\x1b[?2004h>")
    sys.stdout.flush()
    saved = termios.tcgetattr(0)
    tty.setraw(0)
    first = None
    with open(record_path, "w") as record:
        try:
            while True:
                got = os.read(0, 4096)
                now = time.monotonic()
                first = now if first is None else first
                record.write("%d %r\n" % ((now - first) * 1000, got))
                record.flush()
                if not got or got == b"\r":
                    break
        finally:
            termios.tcsetattr(0, termios.TCSANOW, saved)
            sys.stdout.write("\x1b[?2004l")
            sys.stdout.flush()


if __name__ == "__main__":
    main(sys.argv[1])

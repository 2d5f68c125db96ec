#!/usr/bin/python3
# atspi_field_places.py PID: where a screen reader finds each field of the tabbed lines of the
# program's first text object (see atspi_read_text.py): one output line per field that is not
# empty, "LINE FIELD LEFT TOP RIGHT" in screen pixels, LEFT and TOP those of its first
# character, RIGHT the right edge of its last. Exit status 1 with the reason on stderr when no
# text object appears within 30 s.
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

from atspi_read_text import find_application, find_text  # noqa: E402


def places(text):
    whole = Atspi.Text.get_text(text, 0, -1)
    offset = 0
    out = []
    for line_index, line in enumerate(whole.split("\n")):
        if "\t" in line:
            start = offset
            for field_index, field in enumerate(line.split("\t")):
                if field:
                    first = Atspi.Text.get_character_extents(text, start, Atspi.CoordType.SCREEN)
                    last = Atspi.Text.get_character_extents(text, start + len(field) - 1, Atspi.CoordType.SCREEN)
                    out.append("%d %d %d %d %d" % (line_index, field_index, first.x, first.y, last.x + last.width))
                start += len(field) + 1
        offset += len(line) + 1
    return out


def main():
    pid = int(sys.argv[1])
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        try:
            text = find_text(find_application(pid))
        except gi.repository.GLib.Error:
            text = None
        if text is not None:
            sys.stdout.write("".join(line + "\n" for line in places(text)))
            return 0
        time.sleep(0.1)
    sys.stderr.write("no text object of process %d on the accessibility bus\n" % pid)
    return 1


if __name__ == "__main__":
    sys.exit(main())

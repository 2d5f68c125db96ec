#!/usr/bin/python3
# atspi_read_text.py PID: what a screen reader reads of the program with that process id. Finds
# it on the accessibility bus, and in it the first text object (a role of text with the text
# interface); prints that object's whole text. Waits for the program to appear (it registers
# with the bus after its start), 30 s at most; exit status 1 with the reason on stderr if not.
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

TEXT_ROLES = {Atspi.Role.TEXT, Atspi.Role.ENTRY, Atspi.Role.PARAGRAPH, Atspi.Role.DOCUMENT_TEXT}


def find_application(pid):
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        if application is not None and application.get_process_id() == pid:
            return application
    return None


def find_text(node, depth=0):
    if node is None or depth > 30:
        return None
    if node.get_role() in TEXT_ROLES and "Text" in node.get_interfaces():
        return node
    for index in range(node.get_child_count()):
        found = find_text(node.get_child_at_index(index), depth + 1)
        if found is not None:
            return found
    return None


def main():
    pid = int(sys.argv[1])
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        try:
            text = find_text(find_application(pid))
        except gi.repository.GLib.Error:
            text = None
        if text is not None:
            sys.stdout.write(Atspi.Text.get_text(text, 0, -1))
            return 0
        time.sleep(0.1)
    sys.stderr.write("no text object of process %d on the accessibility bus\n" % pid)
    return 1


if __name__ == "__main__":
    sys.exit(main())

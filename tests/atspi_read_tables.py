#!/usr/bin/python3
# atspi_read_tables.py PID PREFIX: what a screen reader is told of the tables and trees of the
# shown window of the program with that process id whose name begins with PREFIX: for each,
# "table: NAME" and then "row: CELL | CELL ..." (every cell's text, in column order) for each
# row it shows; and "unnamed: ROLE at PATH" for each control without a name. Waits for the
# window, 30 s at most; exit status 1 with the reason on stderr if it does not come.
import sys
import time

from atspi_read_text import Atspi, find_application, gi

TABLES = {Atspi.Role.TABLE, Atspi.Role.TREE, Atspi.Role.TREE_TABLE}


def shown(node):
    return node.get_state_set().contains(Atspi.StateType.SHOWING)


def walk(node, path, lines):
    role = node.get_role()
    focusable = node.get_state_set().contains(Atspi.StateType.FOCUSABLE)
    if focusable and not node.get_name():
        lines.append("unnamed: %s at %s" % (node.get_role_name(), path))
    if role in TABLES and "Table" in node.get_interfaces():
        lines.append("table: %s" % node.get_name())
        columns = Atspi.Table.get_n_columns(node)
        for row in range(Atspi.Table.get_n_rows(node)):
            cells = [Atspi.Table.get_accessible_at(node, row, column) for column in range(columns)]
            lines.append("row: " + " | ".join(cell.get_name() if cell is not None else "" for cell in cells))
        return
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        if child is not None and shown(child):
            walk(child, "%s/%s %d" % (path, child.get_role_name(), index), lines)


def report(application, prefix):
    for index in range(application.get_child_count()):
        window = application.get_child_at_index(index)
        if window is not None and shown(window) and window.get_name().startswith(prefix):
            lines = []
            walk(window, window.get_name(), lines)
            return lines
    return None


def main():
    pid = int(sys.argv[1])
    prefix = sys.argv[2]
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        try:
            application = find_application(pid)
            lines = report(application, prefix) if application is not None else None
        except gi.repository.GLib.Error:
            lines = None
        if lines is not None:
            sys.stdout.write("".join(line + "\n" for line in lines))
            return 0
        time.sleep(0.1)
    sys.stderr.write("no shown window %s of process %d on the accessibility bus\n" % (prefix, pid))
    return 1


sys.exit(main())

#!/usr/bin/python3
# atspi_check_names.py PID: what a screen reader is told of the windows of the program with that
# process id. Prints a line for each control without a name ("unnamed: ROLE at PATH"), for each
# kind of control not found at all ("missing: ROLE"), and the first cell's text of each row of
# each table ("row: TEXT"). Waits for the program and a shown window, 30 s at most; exit
# status 1 with the reason on stderr if they do not come.
import sys
import time

from atspi_read_text import Atspi, find_application, gi

# The kinds of control a user operates in the main window; each must be found at least once. Any
# other control that takes the focus is checked too.
CONTROLS = {
    Atspi.Role.PUSH_BUTTON,
    Atspi.Role.RADIO_BUTTON,
    Atspi.Role.CHECK_BOX,
    Atspi.Role.TEXT,
    Atspi.Role.COMBO_BOX,
    Atspi.Role.LIST,
    Atspi.Role.TREE,
}
# Their items are named by their own text; of a table the rows are reported instead.
TABLES = {Atspi.Role.TABLE, Atspi.Role.TREE, Atspi.Role.TREE_TABLE}
CONTAINERS = TABLES | {Atspi.Role.LIST, Atspi.Role.COMBO_BOX}


def shown(node):
    return node.get_state_set().contains(Atspi.StateType.SHOWING)


def walk(node, path, lines, found):
    role = node.get_role()
    focusable = node.get_state_set().contains(Atspi.StateType.FOCUSABLE)
    if role in CONTROLS or focusable:
        found.add(role)
        if not node.get_name():
            lines.append("unnamed: %s at %s" % (node.get_role_name(), path))
    if role in CONTAINERS:
        if role in TABLES and "Table" in node.get_interfaces():
            for row in range(Atspi.Table.get_n_rows(node)):
                lines.append("row: %s" % Atspi.Table.get_accessible_at(node, row, 0).get_name())
        return
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        if child is not None and shown(child):
            walk(child, "%s/%s %d" % (path, child.get_role_name(), index), lines, found)


def report(application):
    lines, found = [], set()
    windows = [application.get_child_at_index(i) for i in range(application.get_child_count())]
    windows = [w for w in windows if w is not None and shown(w)]
    if not windows:
        return None
    for window in windows:
        walk(window, window.get_name(), lines, found)
    lines += ["missing: %s" % Atspi.role_get_name(role) for role in sorted(CONTROLS - found, key=int)]
    return lines


def main():
    pid = int(sys.argv[1])
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        try:
            application = find_application(pid)
            lines = report(application) if application is not None else None
        except gi.repository.GLib.Error:
            lines = None
        if lines is not None:
            sys.stdout.write("".join(line + "\n" for line in lines))
            return 0
        time.sleep(0.1)
    sys.stderr.write("no shown window of process %d on the accessibility bus\n" % pid)
    return 1


sys.exit(main())

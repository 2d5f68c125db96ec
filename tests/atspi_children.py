#!/usr/bin/python3
# atspi_children.py PID NAME [--role=ROLE] [--levels=2]: what a screen reader is told of the
# shown object named NAME (of that role, as AT-SPI names roles) in the program with that process
# id: "NAME: DESCRIPTION", then "item: CHILD NAME" for each of its children (with --levels=2,
# "  item: NAME" for each child's own after it). Waits for it, 30 s at most; exit status 1 with
# the reason on stderr if it does not come.
import sys
import time

from atspi_read_text import Atspi, find_application, gi


def find_named(node, name, role, depth=0):
    if node is None or depth > 30:
        return None
    if (node.get_name() == name and node.get_state_set().contains(Atspi.StateType.SHOWING)
            and role in (None, node.get_role_name())):
        return node
    for index in range(node.get_child_count()):
        found = find_named(node.get_child_at_index(index), name, role, depth + 1)
        if found is not None:
            return found
    return None


def children(node, indent, levels, lines):
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        if child is not None:
            lines.append("%sitem: %s" % (indent, child.get_name()))
            if levels > 1:
                children(child, indent + "  ", levels - 1, lines)


def main():
    pid, name = int(sys.argv[1]), sys.argv[2]
    options = dict(arg[2:].split("=", 1) for arg in sys.argv[3:])
    role = options.get("role")
    levels = int(options.get("levels", "1"))
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        try:
            node = find_named(find_application(pid), name, role)
            if node is not None:
                lines = ["%s: %s" % (node.get_name(), node.get_description())]
                children(node, "", levels, lines)
                sys.stdout.write("".join(line + "\n" for line in lines))
                return 0
        except gi.repository.GLib.Error:
            pass
        time.sleep(0.1)
    sys.stderr.write("no object named %s in process %d on the accessibility bus\n" % (name, pid))
    return 1


sys.exit(main())

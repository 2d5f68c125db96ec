#!/usr/bin/python3
# atspi_children.py PID NAME: what a screen reader is told of the shown object named NAME in the
# program with that process id: "NAME: DESCRIPTION", then "item: CHILD NAME" for each of its
# children. Waits for it, 30 s at most; exit status 1 with the reason on stderr if it does not come.
import sys
import time

from atspi_read_text import Atspi, find_application, gi


def find_named(node, name, depth=0):
    if node is None or depth > 30:
        return None
    if node.get_name() == name and node.get_state_set().contains(Atspi.StateType.SHOWING):
        return node
    for index in range(node.get_child_count()):
        found = find_named(node.get_child_at_index(index), name, depth + 1)
        if found is not None:
            return found
    return None


def main():
    pid, name = int(sys.argv[1]), sys.argv[2]
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        try:
            node = find_named(find_application(pid), name)
            if node is not None:
                lines = ["%s: %s" % (node.get_name(), node.get_description())]
                for index in range(node.get_child_count()):
                    child = node.get_child_at_index(index)
                    if child is not None:
                        lines.append("item: %s" % child.get_name())
                sys.stdout.write("".join(line + "\n" for line in lines))
                return 0
        except gi.repository.GLib.Error:
            pass
        time.sleep(0.1)
    sys.stderr.write("no object named %s in process %d on the accessibility bus\n" % (name, pid))
    return 1


sys.exit(main())

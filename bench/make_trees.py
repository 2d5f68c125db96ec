#!/usr/bin/env python3
"""Makes the benchmark trees in a folder you name (not in git):

  DEST/files200k  200,000 files in 20 subfolders, each 6 levels deep (3 subfolders a level)
  DEST/files20k   20,000 files in 20 subfolders, each 4 levels deep (3 subfolders a level),
                  for the seeking disk of bench/seeking_disk.sh, where every read waits
  DEST/wide20k    20,000 files in 20 subfolders of 4 folders each, 200 files a folder: for
                  the seeking disk, folders whose lists and inodes take several reads
  DEST/entries1m  1,000,000 entries (files and folders) in 20 subfolders, 6 levels deep
                  (4 subfolders a level)

File lengths are spread over 0..16 KiB (200k) and 0..4 KiB (1M) from a fixed seed, so the
two measures differ and every run makes the same tree.

Usage: bench/make_trees.py DEST [files200k|entries1m|files20k|wide20k ...]
       (files200k and entries1m when none is named)
"""
import os
import random
import sys

TREES = {
    # name: (subfolders, levels, branching, entries, counting folders as entries, max length)
    "files200k": (20, 6, 3, 200_000, False, 16 * 1024),
    "files20k": (20, 4, 3, 20_000, False, 16 * 1024),
    "wide20k": (20, 2, 4, 20_000, False, 16 * 1024),
    "entries1m": (20, 6, 4, 1_000_000, True, 4 * 1024),
}


def folders_below(top, levels, branching):
    """Every folder of one subfolder's tree, the subfolder itself first."""
    out = [top]
    layer = [top]
    for _ in range(levels - 1):
        layer = [os.path.join(f, "d%d" % i) for f in layer for i in range(branching)]
        out.extend(layer)
    return out


def make_tree(root, subfolders, levels, branching, entries, folders_count, max_length):
    rng = random.Random(20240601)
    folders = []
    for s in range(subfolders):
        folders.extend(folders_below(os.path.join(root, "sub%02d" % s), levels, branching))
    for folder in folders:
        os.makedirs(folder, exist_ok=True)
    files = entries - len(folders) if folders_count else entries
    data = memoryview(bytes(max_length))
    flags = os.O_WRONLY | os.O_CREAT | os.O_TRUNC
    for n in range(files):
        folder = folders[n % len(folders)]
        fd = os.open(os.path.join(folder, "f%07d.dat" % n), flags, 0o644)
        try:
            length = rng.randrange(max_length + 1)
            if length:
                os.write(fd, data[:length])
        finally:
            os.close(fd)
    print("%s: %d folders, %d files" % (root, len(folders), files))


def main(argv):
    # An option is never a folder: "--help" once made the trees in a folder of that name.
    if len(argv) < 2 or any(arg.startswith("-") for arg in argv[1:]):
        print(__doc__, file=sys.stderr)
        return 2
    dest = argv[1]
    names = argv[2:] or ["files200k", "entries1m"]
    for name in names:
        if name not in TREES:
            print("unknown tree: %s" % name, file=sys.stderr)
            return 2
        make_tree(os.path.join(dest, name), *TREES[name])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Makes the benchmark trees in a folder you name (not in git):

  DEST/files200k  200,000 files in 20 subfolders, each 6 levels deep (3 subfolders a level)
  DEST/files20k   20,000 files in 20 subfolders, each 4 levels deep (3 subfolders a level),
                  for the seeking disk of bench/seeking_disk.sh, where every read waits
  DEST/wide20k    20,000 files in 20 subfolders of 4 folders each, 200 files a folder: for
                  the seeking disk, folders whose lists and inodes take several reads
  DEST/entries1m  1,000,000 entries (files and folders) in 20 subfolders, 6 levels deep
                  (4 subfolders a level)
  DEST/usrshape   the shape of /usr: its folders, its links, and its files as sparse files of
                  their lengths (no data written; hard links become files of their own)
  DEST/rows8x40   12,800 files in 8 subfolders of 40 folders of 40 files each: for the share
                  of bench/share_bench.sh, where every request waits

File lengths are spread over 0..16 KiB (200k) and 0..4 KiB (1M) from a fixed seed, so the
two measures differ and every run makes the same tree.

Usage: bench/make_trees.py DEST [files200k|entries1m|files20k|wide20k|rows8x40|usrshape ...]
       (files200k and entries1m when none is named)
"""
import os
import random
import sys

TREES = {
    # name: (subfolders, levels, branching, entries, counting folders as entries, max length,
    #        files in the deepest folders only)
    "files200k": (20, 6, 3, 200_000, False, 16 * 1024, False),
    "files20k": (20, 4, 3, 20_000, False, 16 * 1024, False),
    "wide20k": (20, 2, 4, 20_000, False, 16 * 1024, False),
    "entries1m": (20, 6, 4, 1_000_000, True, 4 * 1024, False),
    "rows8x40": (8, 2, 40, 12_800, False, 16 * 1024, True),
}


def folders_below(top, levels, branching):
    """Every folder of one subfolder's tree, the subfolder itself first."""
    out = [top]
    layer = [top]
    for _ in range(levels - 1):
        layer = [os.path.join(f, "d%d" % i) for f in layer for i in range(branching)]
        out.extend(layer)
    return out


def make_tree(root, subfolders, levels, branching, entries, folders_count, max_length, leaves_only):
    rng = random.Random(20240601)
    folders = []
    for s in range(subfolders):
        folders.extend(folders_below(os.path.join(root, "sub%02d" % s), levels, branching))
    for folder in folders:
        os.makedirs(folder, exist_ok=True)
    made = len(folders)
    files = entries - made if folders_count else entries
    if leaves_only:
        folders = [f for f in folders if f.count(os.sep) - root.count(os.sep) == levels]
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
    print("%s: %d folders, %d files" % (root, made, files))


def copy_shape(source, root):
    """Folders, links and file lengths of `source` under `root`; special files are left out."""
    folders = files = 0
    for folder, subfolders, names in os.walk(source):
        target = os.path.join(root, os.path.relpath(folder, source))
        os.makedirs(target, exist_ok=True)
        folders += 1
        for name in names + [d for d in subfolders if os.path.islink(os.path.join(folder, d))]:
            path = os.path.join(folder, name)
            try:
                st = os.lstat(path)
                if os.path.islink(path):
                    os.symlink(os.readlink(path), os.path.join(target, name))
                elif os.path.isfile(path):
                    with open(os.path.join(target, name), "wb") as out:
                        out.truncate(st.st_size)
                else:
                    continue
                files += 1
            except OSError:
                pass  # unreadable or gone: the shape goes without it
    print("%s: %d folders, %d files" % (root, folders, files))


def main(argv):
    # An option is never a folder: "--help" once made the trees in a folder of that name.
    if len(argv) < 2 or any(arg.startswith("-") for arg in argv[1:]):
        print(__doc__, file=sys.stderr)
        return 2
    dest = argv[1]
    names = argv[2:] or ["files200k", "entries1m"]
    for name in names:
        if name == "usrshape":
            copy_shape("/usr", os.path.join(dest, name))
            continue
        if name not in TREES:
            print("unknown tree: %s" % name, file=sys.stderr)
            return 2
        make_tree(os.path.join(dest, name), *TREES[name])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

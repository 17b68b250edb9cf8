#!/usr/bin/env python3
"""What a power cut may leave of a conversion's outputs.

crash_model.py PROGRAM SOURCE

Runs the native program on SOURCE under `strace -f -y`, once into an empty
program folder and once over earlier outputs, and reads from the trace every
call that changes the program folder. At every point of the trace it then
builds each state that the disk may hold after a crash there, under two
models, and checks each output's name in it: it holds the earlier output (or
nothing, where there was none) or the whole new one; and from the success
line on, always the whole new one.

- weak: what POSIX promises. A write, a size change, a create, a rename or
  an unlink that no later fsync of its file (of its folder, for a name) has
  made durable may be lost, or persist without the others; a size may
  persist without the data written.
- ext4: ext4's ordered mode. Names and sizes persist in the order made, a
  prefix of them; any fsync or syncfs commits all before it. New data
  persists only with a commit, or with an fsync of its file; a rename over an
  existing file takes that file's data with it.

Exit status 0 when every state holds; 1, naming the first bad state of each
model and run, when one does not.
"""

import itertools
import os
import re
import shutil
import subprocess
import sys
import tempfile

# The line a conversion of stage1.dat writes once both outputs are saved.
SUCCESS = ": saved stage1.tgr and stage1.enl in "
OUTPUTS = ("stage1.tgr", "stage1.enl")
EARLIER = b"earlier output\n"

CALL = re.compile(r"^(\d+)\s+(\w+)\((.*)\)\s+=\s+(-?\d+)(?:<([^>]*)>)?")
FD = re.compile(r"^(-?\d+|AT_FDCWD)<([^>]*)>")
STRING = re.compile(r'^"((?:[^"\\]|\\.)*)"')


def arguments(text):
    """The top-level comma-separated arguments of one call, as text."""
    parts, depth, quoted, start, at = [], 0, False, 0, 0
    while at < len(text):
        c = text[at]
        if quoted:
            if c == "\\":
                at += 1
            elif c == '"':
                quoted = False
        elif c == '"':
            quoted = True
        elif c in "[{(":
            depth += 1
        elif c in "]})":
            depth -= 1
        elif c == "," and depth == 0:
            parts.append(text[start:at].strip())
            start = at + 1
        at += 1
    parts.append(text[start:].strip())
    return parts


def fd_path(argument):
    found = FD.match(argument)
    return found.group(2) if found else None


def string(argument):
    found = STRING.match(argument)
    return found.group(1) if found else None


def at_path(directory_argument, name_argument):
    name = string(name_argument)
    if name is None:
        return None
    if name.startswith("/"):
        return os.path.normpath(name)
    return os.path.normpath(os.path.join(fd_path(directory_argument) or "/", name))


class Trace:
    """The program folder's calls as operations on names and inodes.

    Each operation is a tuple: ("name", entry, inode or None) sets or
    removes a name, ("rename", old, new, inode, replaced) moves one, ("data",
    inode, index) is one write's bytes, ("size", inode, size) a file's size.
    ("sync", inode) makes a file's data durable, ("syncdir",) the folder's
    names, ("syncall",) everything; ("success",) marks the success line.
    """

    def __init__(self, folder, lines, earlier):
        self.folder = folder
        self.operations = []
        self.names = {name: ("earlier", name) for name in earlier}
        self.sizes = {}
        self.writes = {}
        self.inodes = 0
        self.fds = {}  # (pid, fd) -> [inode, offset]
        for line in lines:
            self.read(line)

    def inside(self, path):
        return path is not None and os.path.dirname(path) == self.folder

    def new_inode(self):
        self.inodes += 1
        return ("new", self.inodes)

    def write(self, inode, offset, count):
        index = self.writes.get(inode, 0)
        self.writes[inode] = index + 1
        self.operations.append(("data", inode, index))
        size = max(self.sizes.get(inode, 0), offset + count)
        if size != self.sizes.get(inode, 0):
            self.sizes[inode] = size
            self.operations.append(("size", inode, size))

    def read(self, line):
        found = CALL.match(line)
        if not found:
            return
        pid, call, text, result = found.group(1), found.group(2), found.group(3), int(found.group(4))
        if result < 0:
            return
        args = arguments(text)
        if call == "write" and args[0].startswith("1<") and SUCCESS in text:
            self.operations.append(("success",))
            return
        if call in ("openat", "open", "creat"):
            path = at_path(args[0], args[1]) if call == "openat" else os.path.normpath(string(args[0]))
            flags = args[2] if call == "openat" else (args[1] if call == "open" else "O_CREAT")
            if not self.inside(path):
                return
            inode = self.names.get(os.path.basename(path))
            if inode is None and "O_CREAT" in flags:
                inode = self.new_inode()
                self.names[os.path.basename(path)] = inode
                self.operations.append(("name", os.path.basename(path), inode))
            if inode is None:
                return
            if "O_TRUNC" in flags and self.sizes.get(inode, 0) != 0:
                self.sizes[inode] = 0
                self.operations.append(("size", inode, 0))
            self.fds[(pid, result)] = [inode, 0]
        elif call in ("write", "pwrite64", "copy_file_range"):
            target = args[2] if call == "copy_file_range" else args[0]
            key = (pid, int(FD.match(target).group(1)))
            if key not in self.fds or result == 0:
                return
            inode, offset = self.fds[key]
            if call == "pwrite64":
                offset = int(args[3])
            elif call == "copy_file_range" and args[3] != "NULL":
                offset = int(args[3].strip("[]"))
            else:
                self.fds[key][1] += result
            self.write(inode, offset, result)
        elif call in ("fsync", "fdatasync"):
            path = fd_path(args[0])
            key = (pid, int(FD.match(args[0]).group(1)))
            if path == self.folder:
                self.operations.append(("syncdir",))
            elif key in self.fds:
                self.operations.append(("sync", self.fds[key][0]))
        elif call in ("syncfs", "sync"):
            self.operations.append(("syncall",))
        elif call == "close":
            self.fds.pop((pid, int(FD.match(args[0]).group(1))), None)
        elif call in ("rename", "renameat", "renameat2"):
            if call == "rename":
                old, new = os.path.normpath(string(args[0])), os.path.normpath(string(args[1]))
            else:
                old, new = at_path(args[0], args[1]), at_path(args[2], args[3])
            if not (self.inside(old) and self.inside(new)):
                return
            old, new = os.path.basename(old), os.path.basename(new)
            inode = self.names.pop(old, None)
            replaced = self.names.get(new)
            self.names[new] = inode
            self.operations.append(("rename", old, new, inode, replaced is not None))
        elif call in ("unlink", "unlinkat"):
            path = os.path.normpath(string(args[0])) if call == "unlink" else at_path(args[0], args[1])
            if self.inside(path):
                self.names.pop(os.path.basename(path), None)
                self.operations.append(("name", os.path.basename(path), None))


def apply_names(operations, start):
    names = dict(start)
    for operation in operations:
        if operation[0] == "name":
            if operation[2] is None:
                names.pop(operation[1], None)
            else:
                names[operation[1]] = operation[2]
        elif operation[0] == "rename":
            names.pop(operation[1], None)
            names[operation[2]] = operation[3]
    return names


def is_metadata(operation):
    return operation[0] in ("name", "rename", "size")


def weak_states(done):
    """Every state the weak model allows after the operations done."""
    durable, pending = [], []
    for at, operation in enumerate(done):
        if operation[0] not in ("name", "rename", "data", "size"):
            continue
        later = done[at + 1:]
        if operation[0] in ("data", "size"):
            made = any(o == ("sync", operation[1]) or o == ("syncall",) for o in later)
        else:
            made = any(o[0] in ("syncdir", "syncall") for o in later)
        (durable if made else pending).append((at, operation))
    for count in range(len(pending) + 1):
        for kept in itertools.combinations(pending, count):
            yield [o for _, o in sorted(durable + list(kept))]


def ext4_states(done):
    """Every state ext4's ordered mode allows after the operations done."""
    metadata = [at for at, o in enumerate(done) if is_metadata(o)]
    committed = 0
    for at, operation in enumerate(done):
        if operation[0] in ("sync", "syncdir", "syncall"):
            committed = len([m for m in metadata if m < at])
    for prefix in range(committed, len(metadata) + 1):
        cut = metadata[prefix - 1] + 1 if prefix > 0 else 0
        # Data forced to the disk: by its file's fsync, by any commit for
        # what was written before it, by a rename over an existing file.
        forced, free = set(), []
        for at, operation in enumerate(done):
            if operation[0] != "data":
                continue
            later = done[at + 1:]
            if any(o == ("sync", operation[1]) or o == ("syncall",) for o in later) or any(
                o[0] == "rename" and o[3] == operation[1] and o[4] for o in done[at + 1:cut]
            ):
                forced.add(at)
            else:
                free.append(at)
        for count in range(len(free) + 1):
            for kept in itertools.combinations(free, count):
                data = forced | set(kept)
                state = []
                for at, operation in enumerate(done):
                    if is_metadata(operation) and at < cut:
                        # Ordered mode: a size reaches the disk only with
                        # the data it covers.
                        if operation[0] == "size" and not all(
                            a in data for a, o in enumerate(done[:at])
                            if o[0] == "data" and o[1] == operation[1]
                        ):
                            continue
                        state.append(operation)
                    elif operation[0] == "data" and at in data:
                        state.append(operation)
                yield state


def judge(trace, state, after_success, had_earlier):
    """The first output that the state leaves wrong, or None."""
    names = apply_names(state, {n: ("earlier", n) for n in OUTPUTS if had_earlier})
    for output in OUTPUTS:
        inode = names.get(output)
        final = trace.names.get(output)
        whole = (
            inode == final
            and all(("data", inode, i) in state for i in range(trace.writes.get(inode, 0)))
            and max([o[2] for o in state if o[0] == "size" and o[1] == inode] or [0])
            == trace.sizes.get(inode, 0)
        )
        if whole:
            continue
        earlier = inode == ("earlier", output) if had_earlier else inode is None
        if after_success or not earlier:
            return output + (" is cut or empty" if inode == final else " is gone" if inode is None
                             else " holds the earlier output" if inode[0] == "earlier"
                             else " holds another file")
    return None


def run(program, source, had_earlier):
    with tempfile.TemporaryDirectory() as root:
        folder = os.path.join(root, "program")
        os.mkdir(folder)
        shutil.copy(program, folder)
        for name in OUTPUTS if had_earlier else ():
            with open(os.path.join(folder, name), "wb") as file:
                file.write(EARLIER)
        trace = os.path.join(root, "trace")
        subprocess.run(
            # Writes in full, so that the success line shows whatever the source's path.
            ["strace", "-f", "-y", "-qq", "-s", "4096", "-o", trace, "./trevok2tgr", source],
            cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=False,
        )
        with open(trace, errors="replace") as lines:
            made = Trace(os.path.realpath(folder), lines, OUTPUTS if had_earlier else ())
        converted = all(os.path.exists(os.path.join(folder, n)) for n in OUTPUTS)
    return made, converted


def main():
    program, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    faults = []
    for had_earlier in (False, True):
        trace, converted = run(program, source, had_earlier)
        run_name = "over earlier outputs" if had_earlier else "into an empty folder"
        operations = trace.operations
        if not converted or ("success",) not in operations:
            faults.append(run_name + ": the program did not convert")
            continue
        success = operations.index(("success",))
        for model, states in (("weak", weak_states), ("ext4", ext4_states)):
            bad = None
            for point in range(len(operations) + 1):
                done = operations[:point]
                for state in states(done):
                    why = judge(trace, state, point > success, had_earlier)
                    if why:
                        bad = "crash after %d of %d operations%s: %s" % (
                            point, len(operations),
                            " (after the success line)" if point > success else "", why)
                        break
                if bad:
                    break
            print("%s, %s model: %s" % (run_name, model, bad or "every crash state holds"))
            if bad:
                faults.append("%s, %s model: %s" % (run_name, model, bad))
    for fault in faults:
        print("FAULT: " + fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

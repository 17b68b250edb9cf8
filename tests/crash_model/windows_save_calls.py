#!/usr/bin/env python3
"""The Windows save's calls, as Wine's relay trace shows them.

windows_save_calls.py WINE WINEPREFIX CONVERSION_PROCESS SOURCE

Runs conversion_process.exe under Wine with WINEDEBUG=+relay and reads the
KERNEL32 calls that its thread makes on each new output file's handle. Each
save must be: the file made new, marked for deletion, its identity taken
(which the run keeps), then its content written, flushed, its deletion
withdrawn and at once (no call between) renamed over the output through the
same handle, flushed again, and closed. Exit status 0 when both
saves are so; 1, with the calls seen, when one is not.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

CALL = re.compile(r"^([0-9a-f]+):Call KERNEL32\.(\w+)\((.*)\) ret=")
RETURN = re.compile(r"^([0-9a-f]+):Ret  KERNEL32\.(\w+)\(.*\) retval=([0-9a-f]+)")
FILE_DISPOSITION_INFO = 4
FILE_RENAME_INFO = 3
OUTPUTS = ("stage1.tgr", "stage1.enl")
CREATE_NEW = 1


def dword(argument):
    """A 32-bit argument as the trace shows its 64-bit register: the upper
    half is whatever the register held before, so only the lower counts."""
    return int(argument.strip().rstrip(")"), 16) & 0xFFFFFFFF


def saves(lines, folder):
    """Per new output file, the calls made on its handle: each by name, with
    its place among all the thread's calls."""
    thread = None
    pending = None  # a CreateFileW of a new output file, waiting for its handle
    handles = {}
    found = []
    count = 0
    for line in lines:
        call = CALL.match(line)
        if call:
            if thread is None and call.group(2) == "CreateFileW" and "temp.bin" in call.group(3):
                thread = call.group(1)
            if call.group(1) != thread:
                continue
            count += 1
            name, args = call.group(2), call.group(3).split(",")
            if name == "CreateFileW":
                path = re.search(r'L"([^"]*)"', call.group(3))
                base = path.group(1).split("\\\\")[-1] if path else ""
                # Made new (CREATE_NEW), under a name of its own.
                pending = base if dword(args[4]) == CREATE_NEW and base != "temp.bin" else None
                continue
            handle = args[0].strip().rstrip(")").lstrip("0")
            if handle in handles:
                step = name
                if name == "SetFileInformationByHandle":
                    kind = dword(args[1])
                    step = {FILE_DISPOSITION_INFO: "Disposition", FILE_RENAME_INFO: "Rename"}.get(
                        kind, "SetFileInformation%d" % kind)
                handles[handle].append((step, count))
                if name == "CloseHandle":
                    found.append(handles.pop(handle))
            continue
        ret = RETURN.match(line)
        if ret and ret.group(1) == thread and ret.group(2) == "CreateFileW" and pending:
            handles[ret.group(3).lstrip("0")] = [("CreateFileW", count)]
            pending = None
    return found


def main():
    wine, prefix, program, source = sys.argv[1:5]
    with tempfile.TemporaryDirectory() as root:
        folder = os.path.join(root, "program")
        os.mkdir(folder)
        for name in OUTPUTS:
            with open(os.path.join(folder, name), "wb") as file:
                file.write(b"earlier")
        shutil.copy(program, root)
        environment = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="+relay", LC_ALL="C.UTF-8")
        run = subprocess.run(
            [wine, os.path.join(root, os.path.basename(program)), "Z:" + folder.replace("/", "\\"),
             "Z:" + os.path.abspath(source).replace("/", "\\")],
            env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.PIPE, check=False)
        lines = run.stderr.decode(errors="replace").splitlines()
    if run.returncode != 0:
        print("FAULT: the conversion failed", file=sys.stderr)
        return 1
    expected = ["CreateFileW", "Disposition", "GetFileInformationByHandleEx", "WriteFile",
                "FlushFileBuffers", "Disposition", "Rename", "FlushFileBuffers", "CloseHandle"]
    found = saves(lines, folder)
    faults = 0
    if len(found) != len(OUTPUTS):
        print("FAULT: %d saves seen, not %d" % (len(found), len(OUTPUTS)), file=sys.stderr)
        faults += 1
    for calls in found:
        names = [name for name, _ in calls]
        # Writes may be several; the order is what counts.
        steps = [c for i, c in enumerate(names) if c != "WriteFile" or names[i - 1] != "WriteFile"]
        print(" ".join(names))
        if steps != expected:
            print("FAULT: the save's calls are %s, not %s" % (steps, expected), file=sys.stderr)
            faults += 1
            continue
        withdrawn = [place for name, place in calls if name == "Disposition"][-1]
        renamed = [place for name, place in calls if name == "Rename"][0]
        if renamed != withdrawn + 1:
            print("FAULT: %d calls between the withdrawn deletion and the rename"
                  % (renamed - withdrawn - 1), file=sys.stderr)
            faults += 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

"""Drops a file onto real terminal emulators that run the converter, as a user does.

drop_onto_terminals.py PROGRAM [--capture] [--keep] [TERMINAL...]

Under an Xvfb of its own, for each terminal (all of TERMINALS unless named)
and each source (`My Maps/stage 2.dat`, and `Mes cartes/étape 2.dat`, whose
letter beyond ASCII every terminal sends as UTF-8): a drag source offers the
file; xdotool presses the mouse on it, moves onto the terminal window that
runs a copy of PROGRAM in a fresh program directory, releases, types Enter
and then one more key. The run converts when the program directory then
holds exactly the program and the two outputs of that source, byte for byte,
and the program has ended with its status 1. Beside the non-ASCII source
lies a decoy named as it is less that letter, which must not be converted.

--capture runs a raw-mode key capture in place of PROGRAM and shows what each
terminal sent for the drop, read by read. --keep leaves the temporary folder.
"""
import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3"  # the one that has Debian's python3-gi
TITLE = "Trevok_2_Tgr"
PROGRAM_NAME = "trevok2tgr"
# Each source's folder and name, and the decoy beside it: what a path that
# lost its letters beyond ASCII would name.
SOURCES = [("My Maps", "stage 2.dat", None), ("Mes cartes", "\u00e9tape 2.dat", "tape 2.dat")]

# The one-map source of the pseudo-terminal suites and the outputs it gives.
VALID_SOURCE = (bytes(6) + b"\x11\x11\x22\x22\x33\x44\x44\x44" + b"\x03\x00\x02\x00"
                + b"\x01\x02\x03\x04\x05\x06" + bytes(2))
EXPECTED_TGR = b"TGR\x10\x03\x00\x02\x00\x01\x02\x03\x04\x05\x06"
EXPECTED_ENL = b"ENL" + bytes(5)


def expected_outputs(name):
    base = os.path.splitext(name)[0]
    return {base + ".tgr": EXPECTED_TGR, base + ".enl": EXPECTED_ENL}

# Each terminal runs SCRIPT, under a D-Bus session of its own (gnome-terminal
# needs one; it keeps the others off any bus of the machine). Its window is
# found by the title that the program gives it, once the program runs.
TERMINALS = {
    "xfce4-terminal": ["xfce4-terminal", "--disable-server", "-x", "SCRIPT"],
    "mate-terminal": ["mate-terminal", "--disable-factory", "-x", "SCRIPT"],
    "qterminal": ["qterminal", "-e", "SCRIPT"],
    "alacritty": ["alacritty", "-e", "SCRIPT"],
    "kitty": ["kitty", "SCRIPT"],
    # The client returns at once unless told to wait, and the bus goes with it.
    "gnome-terminal": ["gnome-terminal", "--wait", "--", "SCRIPT"],
}

SCREEN = "1280x1024x24"


def run(argv, env):
    return subprocess.run(argv, env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True).stdout


def start_group(argv, env, log_path):
    """Starts argv in a process group of its own, so that it ends with all it started."""
    with open(log_path, "w") as log:
        return subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=log,
                                stderr=subprocess.STDOUT, start_new_session=True)


def end_group(process):
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.wait()


def wait_for(condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = condition()
        if found:
            return found
        time.sleep(0.1)
    return condition()


def start_display(folder):
    """Xvfb on the first free display, with GLX for the terminals that draw with OpenGL."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        # Without -noreset the server resets when one terminal's last client goes,
        # and refuses the next terminal's connection while it does.
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", SCREEN, "-nolisten", "tcp",
         "-noreset", "+extension", "GLX"],
        pass_fds=[write_end], stdout=open(os.path.join(folder, "xvfb.log"), "w"),
        stderr=subprocess.STDOUT, start_new_session=True)
    os.close(write_end)
    with os.fdopen(read_end) as announced:
        number = announced.readline().strip()
    if not number:
        end_group(server)
        sys.exit("Xvfb did not start; see " + folder + "/xvfb.log")
    return server, ":" + number


def clean_environment(display, home):
    """Only what the run needs, so that nothing of this machine's set-up matters."""
    runtime = os.path.join(home, "runtime")
    for folder in (home, runtime):
        os.makedirs(folder, mode=0o700, exist_ok=True)
    return {
        "PATH": "/usr/local/bin:/usr/bin:/bin",
        "DISPLAY": display,
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_DATA_HOME": os.path.join(home, ".local/share"),
        "XDG_RUNTIME_DIR": runtime,
        "LANG": "C.UTF-8",
        "LIBGL_ALWAYS_SOFTWARE": "1",  # Mesa's software renderer: Xvfb has no GPU
        "NO_AT_BRIDGE": "1",
    }


def window_geometry(window, env):
    values = dict(line.split("=", 1) for line in
                  run(["xdotool", "getwindowgeometry", "--shell", window], env).split())
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def find_window(title, env):
    """The largest visible window whose title holds TITLE, as (x, y, width, height)."""
    windows = run(["xdotool", "search", "--onlyvisible", "--name", title], env).split()
    shapes = [window_geometry(window, env) for window in windows]
    return max(shapes, key=lambda shape: shape[2] * shape[3], default=None)


def centre(shape):
    x, y, width, height = shape
    return x + width // 2, y + height // 2


def drag(source, target, env):
    """Mouse down on the source, a few moves past the drag threshold onto the target, up."""
    (from_x, from_y), (to_x, to_y) = centre(source), centre(target)
    xdotool = ["xdotool"]
    xdotool += ["mousemove", str(from_x), str(from_y), "sleep", "0.2", "mousedown", "1"]
    steps = 10
    for step in range(1, steps + 1):
        x = from_x + (to_x - from_x) * step // steps
        y = from_y + (to_y - from_y) * step // steps
        xdotool += ["sleep", "0.1", "mousemove", str(x), str(y)]
    xdotool += ["sleep", "0.4", "mouseup", "1"]
    run(xdotool, env)


def converted_files(program_folder, source_name):
    """What went wrong with the program directory, or None when it is right."""
    outputs = expected_outputs(source_name)
    names = sorted(os.listdir(program_folder))
    expected = sorted([PROGRAM_NAME] + list(outputs))
    if names != expected:
        return "program directory holds %s" % names
    for name, content in outputs.items():
        with open(os.path.join(program_folder, name), "rb") as output:
            if output.read() != content:
                return name + " differs"
    return None


def lay_out_run(folder, program, capture, source_folder, source_name, decoy_name):
    """The source (and its decoy), a program directory with a copy of PROGRAM,
    and the script a terminal runs: it starts the program (or the capture) and
    keeps its exit status."""
    program_folder = os.path.join(folder, "program")
    source = os.path.join(folder, source_folder, source_name)
    os.makedirs(program_folder)
    os.makedirs(os.path.dirname(source))
    for name in filter(None, [source_name, decoy_name]):
        with open(os.path.join(folder, source_folder, name), "wb") as written:
            written.write(VALID_SOURCE)
    shutil.copy(program, os.path.join(program_folder, PROGRAM_NAME))
    if capture:
        started = [PYTHON, os.path.join(HERE, "capture_keys.py"), os.path.join(folder, "capture")]
    else:
        started = [os.path.join(program_folder, PROGRAM_NAME)]
    script = os.path.join(folder, "run.sh")
    with open(script, "w") as written:
        written.write("#!/bin/sh\ncd %s || exit\n%s\necho $? > %s\n" % (
            shlex.quote(folder), shlex.join(started),
            shlex.quote(os.path.join(folder, "status"))))
    os.chmod(script, 0o755)
    return source, program_folder, script


def read_text(path):
    try:
        with open(path) as text:
            return text.read().strip()
    except FileNotFoundError:
        return ""


def drop_onto(terminal, program, capture, root, display, source_folder, source_name, decoy_name):
    """Drops the source onto one terminal; returns (converted, what the source served, result)."""
    folder = os.path.join(root, terminal + "-" + source_folder.replace(" ", "-"))
    source, program_folder, script = lay_out_run(folder, program, capture, source_folder,
                                                 source_name, decoy_name)
    env = clean_environment(display, os.path.join(folder, "home"))
    source_log = os.path.join(folder, "drag-source.log")
    dragged = start_group([PYTHON, os.path.join(HERE, "drag_source.py"), source], env,
                          source_log)
    argv = ["dbus-run-session", "--"] + [script if part == "SCRIPT" else part
                                        for part in TERMINALS[terminal]]
    shown = start_group(argv, env, os.path.join(folder, "terminal.log"))
    try:
        source_window = wait_for(lambda: find_window("^Drag source$", env), 20)
        terminal_window = wait_for(lambda: find_window(TITLE, env), 30)
        if source_window is None or terminal_window is None:
            return False, "", "no %s window" % ("drag source" if source_window is None
                                                else "terminal")
        time.sleep(0.5)  # the program's raw mode is set a moment after its title
        drag(source_window, terminal_window, env)
        served = wait_for(lambda: served_targets(source_log), 5)
        if not served:
            return False, served, "the terminal never asked for the dropped file"
        time.sleep(0.5)  # the terminal writes the drop; a user then presses Enter
        run(["xdotool", "key", "Return"], env)
        status_path = os.path.join(folder, "status")
        if capture:
            wait_for(lambda: read_text(status_path), 5)
            return True, served, read_text(os.path.join(folder, "capture")).replace("\n", " | ")
        wait_for(lambda: converted_files(program_folder, source_name) is None, 5)
        run(["xdotool", "key", "space"], env)  # ends the wait for a key
        ended = wait_for(lambda: read_text(status_path), 5)
        if not ended:
            return False, served, "the program did not end"
        fault = converted_files(program_folder, source_name)
        if fault is None and ended == "1":
            return True, served, "converted"
        return False, served, "not converted: %s, exit status %s" % (fault or "outputs right",
                                                                    ended)
    finally:
        end_group(shown)
        end_group(dragged)


def served_targets(source_log):
    with open(source_log) as log:
        return " ".join(line.split()[1] for line in log if line.startswith("served "))


def main(arguments):
    capture = "--capture" in arguments
    keep = "--keep" in arguments
    named = [argument for argument in arguments if not argument.startswith("--")]
    if not named:
        sys.exit(__doc__)
    program, chosen = os.path.abspath(named[0]), named[1:] or list(TERMINALS)
    unknown = [terminal for terminal in chosen if terminal not in TERMINALS]
    if unknown or not os.access(program, os.X_OK):
        sys.exit("unknown terminal %s" % unknown if unknown else program + " is not built")
    root = tempfile.mkdtemp(prefix="trevok-drops-")
    server, display = start_display(root)
    results = []
    try:
        for source_folder, source_name, decoy_name in SOURCES:
            for terminal in chosen:
                converted, served, result = drop_onto(terminal, program, capture, root, display,
                                                      source_folder, source_name, decoy_name)
                results.append(converted)
                print("%-15s  %-24s  asked for: %-28s  %s" % (
                    terminal, os.path.join(source_folder, source_name), served or "nothing",
                    result), flush=True)
    finally:
        end_group(server)
        if keep:
            print("kept", root)
        else:
            shutil.rmtree(root, ignore_errors=True)
    passed = results.count(True)
    print("%d passed, %d failed" % (passed, len(results) - passed))
    return 0 if passed == len(results) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

#!/usr/bin/env python3
"""Runs the examples of the programs' documentation as they are written, each in an empty folder.

The examples are read from the texts at every run, so that the test follows them as they change:

- the "Examples:" part of `newyear-render --help` and `newyear-show --help`: its indented lines;
- the EXAMPLES section of each manual page under data/man (the roff source): the lines between .nf and
  .fi (or .EX and .EE), with roff's escapes undone;
- README.md: its code blocks (indented by four spaces after a blank line, or fenced as sh, shell, bash,
  console or with no language).

In each, an example is a line that starts (at the block's left edge) with a program's name: newyear-render,
newyear-show, or either as build/bin/NAME, which names the build's program. A line ending in a backslash
or a pipe goes on to the next. Nothing else is an example: lines that install packages, use sudo, run the
scripts, measure with `time`, set variables first, or are settings files' lines (indented further) are left
out by that rule.

Every example runs with bash (pipefail), standard input from /dev/null, in a new empty folder with a home
of its own, the built programs first on PATH, in the C.UTF-8 locale. Examples repeated across the texts run
once.

- newyear-render (--mode render): status 0 within the time limit; every file that newyear-render is told
  to write (--raw, --rgb, --gif, --video FILE other than '-', the --png pattern's --from frame and, with
  --frames (a count from --from) or --to, its last frame and not the one after) is there and not empty;
  without a pipe into another tool, nothing else is left in the folder and nothing is written to standard
  error.
- newyear-show (--mode show, in an Xvfb display started for each example): the show draws (what it draws
  into holds more than one colour) and then ends with status 0 after a key in its own window, with 0 when
  the window named by --window-id (one opened for the example, its id put in place of the example's) is
  destroyed, or with 143 after SIGTERM with --root. The display has two screens (SDL's displays 0 and 1),
  so that an example may name the second. With --help or --version it ends with 0 at once, having written
  something.
"""

import argparse
import fcntl
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PROGRAMS = ("newyear-render", "newyear-show")
COMMAND_START = re.compile(r"(?:build/bin/)?(newyear-render|newyear-show)(?=\s|$)")
RUN_LIMIT_S = 180


def timeout_scale():
    """How much longer than on an idle machine a wait may take here, as the window tests reckon it:
    NEWYEAR_TEST_TIMEOUT_SCALE when set, else 1 plus twice the last minute's load per core."""
    given = os.environ.get("NEWYEAR_TEST_TIMEOUT_SCALE")
    scale = float(given) if given else 1 + 2 * os.getloadavg()[0] / (os.cpu_count() or 1)
    return max(1.0, scale)


WINDOW_LIMIT_S = round(20 * timeout_scale())
EXIT_LIMIT_S = round(10 * timeout_scale())
DRAW_WAIT_S = 1.5

# --- reading the examples ------------------------------------------------------------------


def join_continued(lines):
    """Examples from (where, line) pairs: a line starting with a program's name, and the lines a
    trailing backslash or pipe carries it on to."""
    examples = []
    current = None
    for where, line in lines:
        if current is not None:
            current[1].append(line)
        elif COMMAND_START.match(line):
            current = (where, [line])
        else:
            continue
        stripped = line.rstrip()
        if not (stripped.endswith("\\") or stripped.endswith("|")):
            examples.append((current[0], "\n".join(current[1])))
            current = None
    if current is not None:
        raise SystemExit(f"{current[0]}: the example goes on past the end of its block")
    return examples


def help_examples(program, binary):
    """The examples of PROGRAM --help, in each language it answers in."""
    seen = set()
    examples = []
    for extra in ({"LC_ALL": "C.UTF-8"}, {"LC_ALL": "ru_RU.UTF-8", "LANGUAGE": "ru"}):
        env = {k: v for k, v in os.environ.items() if k not in ("LANGUAGE", "LANG", "LC_MESSAGES")}
        env.update(extra)
        result = subprocess.run([binary, "--help"], capture_output=True, text=True, env=env, timeout=30,
                                check=False)
        if result.returncode != 0:
            raise SystemExit(f"{program} --help ended with {result.returncode}: {result.stderr}")
        if result.stdout in seen:
            continue
        seen.add(result.stdout)
        lines = result.stdout.split("\n")
        heading = [k for k, line in enumerate(lines) if line.strip() in ("Examples:", "Примеры:")]
        if not heading:
            if extra["LC_ALL"] == "C.UTF-8":
                raise SystemExit(f"{program} --help has no 'Examples:' part")
            continue
        block = []
        for line in lines[heading[0] + 1:]:
            if not line.strip() or not line[0].isspace():
                break
            block.append((f"{program} --help", line.strip()))
        examples += join_continued(block)
    return examples


ROFF_ESCAPES = {"\\-": "-", "\\\\": "\\", "\\e": "\\", "\\&": "", "\\ ": " ", "\\(aq": "'", "\\(dq": '"',
                "\\(ti": "~", "\\(ha": "^", "\\(ga": "`", "\\(oq": "'", "\\(cq": "'", "\\(lq": '"',
                "\\(rq": '"', "\\(em": "-", "\\(en": "-"}
ROFF_ESCAPE = re.compile(r"\\\(..|\\.")


def unroff(where, line):
    def one(match):
        text = match.group(0)
        if text not in ROFF_ESCAPES:
            raise SystemExit(f"{where}: the roff escape {text} in an example is not known to this test")
        return ROFF_ESCAPES[text]
    return ROFF_ESCAPE.sub(one, line)


def man_examples(path, name):
    """The examples of a manual page's EXAMPLES section; None when it has no such section."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    in_section = False
    found = False
    literal = False
    block = []
    examples = []
    for number, line in enumerate(lines, 1):
        if line.startswith(".SH"):
            title = line[3:].strip().strip('"')
            in_section = title in ("EXAMPLES", "ПРИМЕРЫ")
            found = found or in_section
            continue
        if not in_section:
            continue
        request = line[:3] if line.startswith((".", "'")) else ""
        if request in (".nf", ".EX"):
            literal = True
        elif request in (".fi", ".EE"):
            literal = False
            examples += join_continued(block)
            block = []
        elif literal and not request:
            block.append((f"{name}:{number}", unroff(f"{name}:{number}", line)))
    if block:
        raise SystemExit(f"{name}: a literal block of EXAMPLES is not closed")
    return examples if found else None


FENCE = re.compile(r"^ {0,3}(`{3,}|~{3,})\s*([^`\s]*)")
SHELL_FENCES = ("", "sh", "shell", "bash", "console")


def readme_examples(path, name):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    examples = []
    block = []
    fence = None
    fence_is_shell = False
    in_indented = False
    previous_blank = True
    for number, line in enumerate(lines, 1):
        where = f"{name}:{number}"
        if fence is not None:
            closing = FENCE.match(line)
            if closing and closing.group(1)[0] == fence[0] and len(closing.group(1)) >= len(fence) \
                    and line.strip() == closing.group(1):
                examples += join_continued(block)
                block = []
                fence = None
            elif fence_is_shell:
                # The fence's own indentation is taken off each line, as far as the line has it.
                block.append((where, line[min(fence_indent, len(line) - len(line.lstrip(" "))):]))
            continue
        opening = FENCE.match(line)
        if opening:
            examples += join_continued(block)
            block = []
            in_indented = False
            fence = opening.group(1)
            fence_indent = len(line) - len(line.lstrip(" "))
            fence_is_shell = opening.group(2).lower() in SHELL_FENCES
            continue
        indented = line.startswith("    ") or line.startswith("\t")
        if indented and (in_indented or previous_blank):
            in_indented = True
            block.append((where, line[1:] if line.startswith("\t") else line[4:]))
        elif in_indented and not line.strip():
            pass  # a blank line inside the block
        else:
            if in_indented:
                examples += join_continued(block)
                block = []
            in_indented = False
        previous_blank = not line.strip()
    if fence is not None:
        raise SystemExit(f"{name}: a fenced block is not closed")
    examples += join_continued(block)
    return examples


def all_examples(source, bindir, mode):
    """(program, command, [where...]) of every distinct example, in order, and the problems found."""
    wanted = "newyear-render" if mode == "render" else "newyear-show"
    found = []
    problems = []
    for program in PROGRAMS:
        # The window program is not built everywhere; the mode's own program must be there.
        if program == wanted or os.path.exists(os.path.join(bindir, program)):
            found += help_examples(program, os.path.join(bindir, program))
    man_dir = os.path.join(source, "data", "man")
    pages = sorted(os.path.relpath(os.path.join(d, f), source)
                   for d, _, files in os.walk(man_dir) for f in files if re.search(r"\.[1-9]$", f))
    if not pages:
        problems.append("no manual page found under data/man")
    for page in pages:
        examples = man_examples(os.path.join(source, page), page)
        if examples is None or not examples:
            problems.append(f"{page} has no EXAMPLES section with an example in it")
        else:
            found += examples
    readme = readme_examples(os.path.join(source, "README.md"), "README.md")
    if not readme:
        problems.append("README.md has no example")
    found += readme
    distinct = {}
    for where, command in found:
        program = COMMAND_START.match(command).group(1)
        command = re.sub(r"(^|\|\s*)build/bin/", lambda m: m.group(1) + bindir + "/", command)
        distinct.setdefault((program, command), []).append(where)
    examples = [(program, command, wheres) for (program, command), wheres in distinct.items()]
    # The mode's program must have examples in its help (and each manual page in its EXAMPLES): a text
    # whose examples are no longer found by these rules fails here, not by running fewer examples.
    if not any(f"{wanted} --help" in wheres for _, _, wheres in examples):
        problems.append(f"no example found in {wanted} --help")
    if not any(p == wanted for p, _, _ in examples):
        problems.append(f"no example of {wanted} found")
    return [e for e in examples if e[0] == wanted], problems


# --- running them ------------------------------------------------------------------------------


def example_environment(folder, bindir):
    env = dict(os.environ)
    for name in ("SDL_VIDEODRIVER", "SDL_RENDER_DRIVER", "WAYLAND_DISPLAY", "XSCREENSAVER_WINDOW", "LANGUAGE",
                 "LC_MESSAGES", "LANG"):
        env.pop(name, None)
    home = os.path.join(folder, "..", "home")
    os.makedirs(home, exist_ok=True)
    env.update(PATH=bindir + os.pathsep + env.get("PATH", ""), LC_ALL="C.UTF-8", HOME=os.path.abspath(home),
               XDG_CACHE_HOME=os.path.join(os.path.abspath(home), ".cache"),
               XDG_CONFIG_HOME=os.path.join(os.path.abspath(home), ".config"))
    return env


def first_segment(command):
    """The words of the command before its first pipe, and whether it has one."""
    # A backslash before a line's end joins the lines, as in the shell.
    lexer = shlex.shlex(command.replace("\\\n", ""), posix=True, punctuation_chars=True)
    lexer.whitespace_split = True
    lexer.commenters = "#"
    words = list(lexer)
    for k, word in enumerate(words):
        if word in ("|", "||", "&&", ";", "&", "|&"):
            return words[:k], True
    return words, False


def option_values(words, name):
    values = []
    for k, word in enumerate(words):
        if word == name and k + 1 < len(words):
            values.append(words[k + 1])
        elif word.startswith(name + "="):
            values.append(word[len(name) + 1:])
    return values


PRINTF_CONVERSION = re.compile(r"%[-+ #0]*\d*(?:\.\d+)?[diuoxX]")


def expected_outputs(words):
    """The files newyear-render is told to write: (names, PNG name pattern or None, PNG names to check,
    PNG names that must not be there)."""
    names = [v for option in ("--raw", "--rgb", "--gif", "--video") for v in option_values(words, option)
             if v != "-"]
    pattern = None
    present = []
    absent = []
    for png in option_values(words, "--png"):
        first = int((option_values(words, "--from") or ["1"])[-1])
        present.append(png % first)
        count = option_values(words, "--frames") + option_values(words, "-n")
        last = [first + int(count[-1]) - 1] if count else [int(to) for to in option_values(words, "--to")]
        if last:
            present.append(png % last[-1])
            absent.append(png % (last[-1] + 1))
        literal = [re.escape(part.replace("%%", "%")) for part in PRINTF_CONVERSION.split(png)]
        pattern = re.compile(r"[ +-]?\d+".join(literal) + r"\Z")
    return names, pattern, present, absent


def run_render(command, folder, env):
    words, piped = first_segment(command)
    names, pattern, present, absent = expected_outputs(words)
    with open(os.path.join(folder, "..", "out"), "wb") as out, open(os.path.join(folder, "..", "err"), "wb") as err:
        start = time.monotonic()
        try:
            status = subprocess.run(["bash", "-o", "pipefail", "-c", command], cwd=folder, env=env,
                                    stdin=subprocess.DEVNULL, stdout=out, stderr=err, timeout=RUN_LIMIT_S,
                                    check=False).returncode
        except subprocess.TimeoutExpired:
            return [f"still running after {RUN_LIMIT_S} s"], time.monotonic() - start
        seconds = time.monotonic() - start
    faults = []
    with open(os.path.join(folder, "..", "err"), encoding="utf-8", errors="replace") as f:
        err_text = f.read()
    if status != 0:
        faults.append(f"exit status {status}")
    for name in names + present:
        path = os.path.join(folder, name)
        if not os.path.isfile(path) or os.path.getsize(path) == 0:
            faults.append(f"{name} was not written")
    for name in absent:
        if os.path.exists(os.path.join(folder, name)):
            faults.append(f"{name} was written, one frame too many")
    left = sorted(os.listdir(folder))
    if not left:
        faults.append("the folder is empty afterwards")
    if not piped:
        unexpected = [n for n in left if n not in names and not (pattern and pattern.match(n))]
        if unexpected:
            faults.append(f"left in the folder besides its outputs: {', '.join(unexpected)}")
        if err_text:
            faults.append("wrote to standard error")
    if faults and err_text:
        faults.append("standard error:\n" + err_text.rstrip())
    return faults, seconds


class Display:
    """An Xvfb display of its own for one example: two screens, their root windows black."""

    def __init__(self, work):
        self.work = work
        read_end, write_end = os.pipe()
        self.log = open(os.path.join(work, "xvfb.log"), "wb")
        # One server starts at a time, as in the window tests' harness: two that look for a free display
        # number at once can take each other's socket.
        lock = open(os.path.join(tempfile.gettempdir(), "newyear-show-xvfb-start.lock"), "ab")
        fcntl.flock(lock, fcntl.LOCK_EX)
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-screen", "1", "1024x768x24",
             "-nolisten", "tcp", "-br", "-noreset"],  # no reset when the last client leaves, as in the harness
            pass_fds=(write_end,), stdout=self.log, stderr=self.log)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n"):
            if time.monotonic() > deadline:
                raise RuntimeError("Xvfb gave no display number within 20 s")
            chunk = os.read(read_end, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(read_end)
        lock.close()
        self.name = ":" + number.decode().strip()

    def close(self):
        # Under the start lock until the server has gone: one on its way out still holds its abstract
        # socket, and a server started meanwhile on its number would send clients to the old one.
        with open(os.path.join(tempfile.gettempdir(), "newyear-show-xvfb-start.lock"), "ab") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


def colours_in(window, env, work):
    """How many colours the window's picture holds (0 when it cannot be grabbed)."""
    shot = os.path.join(work, "shot.ppm")
    grabbed = subprocess.run(["import", "-window", window, "-depth", "8", "ppm:" + shot], env=env,
                             capture_output=True, timeout=30, check=False)
    if grabbed.returncode != 0:
        return 0
    with open(shot, "rb") as f:
        data = f.read()
    # P6, width, height, maximum, one whitespace byte, then the pixels.
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    if not header:
        return 0
    pixels = data[header.end():]
    return len({pixels[k:k + 3] for k in range(0, len(pixels) - 2, 3)})


def process_group(pgid):
    pids = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if os.getpgid(int(entry)) == pgid:
                    pids.append(entry)
            except ProcessLookupError:
                pass
    return pids


def show_window(pgid, env):
    """The visible window of a process of the example, or None."""
    for pid in process_group(pgid):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", pid], env=env, capture_output=True,
                               text=True, timeout=30, check=False)
        if found.stdout.split():
            return found.stdout.split()[0]
    return None


def wait_exit(process, limit):
    try:
        return process.wait(timeout=limit)
    except subprocess.TimeoutExpired:
        return None


def run_show(command, folder, env, foreign_window_tool):
    work = os.path.dirname(folder)
    start = time.monotonic()
    words, _ = first_segment(command)
    helpers = []
    display = Display(work)
    process = None
    faults = []
    try:
        env = dict(env, DISPLAY=display.name)
        own_window = not any(w in ("--root", "-root", "--window-id", "-window-id") or
                             w.startswith(("--window-id=", "--root=")) for w in words)
        foreign = None
        if option_values(words, "--window-id") or option_values(words, "-window-id"):
            helper = subprocess.Popen([foreign_window_tool, "640", "400"], env=env, stdout=subprocess.PIPE,
                                      text=True)
            helpers.append(helper)
            foreign = helper.stdout.readline().strip()
            if not foreign:
                return ["the window for --window-id could not be opened"], time.monotonic() - start
            command = re.sub(r"(--?window-id[ =])(\S+)", lambda m: m.group(1) + foreign, command)
        err_path = os.path.join(work, "err")
        with open(os.path.join(work, "out"), "wb") as out, open(err_path, "wb") as err:
            process = subprocess.Popen(["bash", "-o", "pipefail", "-c", command], cwd=folder, env=env,
                                       stdin=subprocess.DEVNULL, stdout=out, stderr=err, start_new_session=True)
        informative = any(w in ("--help", "-h", "--version") for w in words)
        if informative:
            status = wait_exit(process, EXIT_LIMIT_S)
            if status != 0:
                faults.append(f"exit status {status}")
            if os.path.getsize(os.path.join(work, "out")) == 0:
                faults.append("wrote nothing")
        else:
            if own_window:
                window = None
                deadline = time.monotonic() + WINDOW_LIMIT_S
                while window is None and time.monotonic() < deadline and process.poll() is None:
                    window = show_window(process.pid, env)
                    time.sleep(0.1)
                if window is None and process.poll() is not None:
                    faults.append(f"ended with status {process.returncode} before a window appeared")
                elif window is None:
                    faults.append(f"no window appeared within {WINDOW_LIMIT_S} s")
            else:
                window = foreign or "root"
            if window is not None:
                time.sleep(DRAW_WAIT_S)
                if process.poll() is not None:
                    faults.append(f"ended by itself, status {process.returncode}")
                elif colours_in(window, env, work) < 2:
                    faults.append("nothing was drawn in the window")
            if process.poll() is None:
                if own_window:
                    expected = 0
                    subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", "x"], env=env,
                                   capture_output=True, timeout=30, check=False)
                elif foreign:
                    expected = 0
                    helpers[0].kill()  # the X server destroys its window
                else:
                    expected = 128 + signal.SIGTERM
                    os.killpg(process.pid, signal.SIGTERM)
                status = wait_exit(process, EXIT_LIMIT_S)
                if status is None:
                    faults.append(f"still running {EXIT_LIMIT_S} s later")
                elif status != expected:
                    faults.append(f"exit status {status}, expected {expected}")
        with open(err_path, encoding="utf-8", errors="replace") as f:
            err_text = f.read()
        if faults and err_text:
            faults.append("standard error:\n" + err_text.rstrip())
    finally:
        if process is not None and process.poll() is None:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
        for helper in helpers:
            helper.kill()
            helper.wait()
            helper.stdout.close()
        display.close()
    return faults, time.monotonic() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--mode", choices=("render", "show"), required=True)
    parser.add_argument("--source", required=True, help="the checkout")
    parser.add_argument("--bin", required=True, help="the folder of the built programs")
    parser.add_argument("--foreign-window", help="a tool that opens a window and prints its id (show mode)")
    args = parser.parse_args()
    bindir = os.path.abspath(args.bin)
    if args.mode == "show":
        for tool in ("Xvfb", "xdotool", "import"):
            if shutil.which(tool) is None:
                raise SystemExit(f"{tool} is missing (scripts/setup installs xvfb, xdotool, imagemagick)")
        if not args.foreign_window:
            raise SystemExit("--foreign-window is needed in show mode")

    examples, problems = all_examples(os.path.abspath(args.source), bindir, args.mode)
    failed = 0
    for program, command, wheres in examples:
        work = tempfile.mkdtemp(prefix="newyear-example-")
        folder = os.path.join(work, "folder")
        os.mkdir(folder)
        try:
            env = example_environment(folder, bindir)
            if program == "newyear-render":
                faults, seconds = run_render(command, folder, env)
            else:
                faults, seconds = run_show(command, folder, env, args.foreign_window)
        finally:
            shutil.rmtree(work, ignore_errors=True)
        shown = command.replace(bindir + "/", "build/bin/")
        print(f"{'FAIL' if faults else 'ok  '} {seconds:5.1f} s  {shown}")
        print(f"           from {', '.join(wheres)}")
        for fault in faults:
            print("           " + fault.replace("\n", "\n           "))
        failed += bool(faults)
        sys.stdout.flush()
    for problem in problems:
        print(f"FAIL {problem}")
    print(f"{len(examples)} examples of {'newyear-render' if args.mode == 'render' else 'newyear-show'}, "
          f"{failed} failed; {len(problems)} other problems")
    return 1 if failed or problems else 0


if __name__ == "__main__":
    sys.exit(main())

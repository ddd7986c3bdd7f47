#!/usr/bin/env python3
"""Starts the app the way users do, twice and more, and checks that only one runs: of two
starts at the same moment one runs; a second start hands over to the running one (which raises its window) and ends with status 0; a start
with --smoke-report runs beside it; a socket left by a killed run does not stop the next start.
What the running program did is read back from its support log.

Usage: check_single_instance.py [--kill COMMAND...] -- COMMAND...
--kill names the command that ends the first run hard (default: SIGKILL to the process; under
Wine e.g. "wine taskkill /f /im tidewillow.exe")."""
import argparse
import glob
import os
import shlex
import signal
import subprocess
import sys
import tempfile
import time

HANDED_OVER = "second start handed over; window raised (visible yes, minimised no)"


def log_text(work):
    # Linux: $XDG_DATA_HOME/tidewillow/logs; Wine: %LOCALAPPDATA%\tidewillow\logs in the prefix.
    pattern = [os.path.join(work, "data", "tidewillow", "logs", "tidewillow.log")]
    prefix = os.environ.get("WINEPREFIX")
    if prefix:
        pattern.append(os.path.join(prefix, "drive_c", "users", "*", "AppData", "Local",
                                    "tidewillow", "logs", "tidewillow.log"))
    text = ""
    for p in pattern:
        for path in glob.glob(p):
            with open(path, encoding="utf-8", errors="replace") as f:
                text += f.read()
    return text


def wait_for(what, check, seconds=90):
    until = time.monotonic() + seconds
    while time.monotonic() < until:
        if check():
            return
        time.sleep(0.2)
    sys.exit(f"timed out waiting for {what}")


def starts(work):
    return log_text(work).count("INFO  start tidewillow ")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kill")
    parser.add_argument("command", nargs="+")
    opts = parser.parse_args()
    command = [os.path.abspath(a) if os.path.sep in a and os.path.exists(a) else a
               for a in opts.command]

    with tempfile.TemporaryDirectory(prefix="tidewillow-single.") as work:
        runtime = os.path.join(work, "run")
        os.mkdir(runtime, 0o700)
        env = dict(os.environ, HOME=work, USERPROFILE=work, XDG_RUNTIME_DIR=runtime,
                   XDG_DATA_HOME=os.path.join(work, "data"),
                   XDG_CONFIG_HOME=os.path.join(work, "config"))
        run = dict(cwd=work, env=env, stdin=subprocess.DEVNULL)
        # A Wine prefix may hold the log of earlier runs.
        before = starts(work)
        raised_before = log_text(work).count(HANDED_OVER)
        # Two starts at the same moment: one runs, the other hands over to it.
        pair = [subprocess.Popen(command, **run), subprocess.Popen(command, **run)]
        first = pair[0]
        try:
            wait_for("one of two simultaneous starts to end",
                     lambda: any(p.poll() is not None for p in pair))
            ended = next(p for p in pair if p.poll() is not None)
            first = next(p for p in pair if p is not ended)
            if ended.returncode != 0 or first.poll() is not None:
                sys.exit(f"two simultaneous starts: {pair[0].poll()}, {pair[1].poll()}")
            wait_for("the first start", lambda: starts(work) == before + 1)

            second = subprocess.run(command, timeout=90, **run)
            if second.returncode != 0:
                sys.exit(f"the second start ended with {second.returncode}")
            wait_for("the window raised",
                     lambda: log_text(work).count(HANDED_OVER) == raised_before + 2, 30)
            if starts(work) != before + 1 or first.poll() is not None:
                sys.exit("the second start ran on its own")

            smoke = subprocess.run(command + ["--smoke-report", "smoke.json"], timeout=180, **run)
            if smoke.returncode != 0 or not os.path.exists(os.path.join(work, "smoke.json")):
                sys.exit(f"the smoke run beside the app failed ({smoke.returncode})")

            # A hard end leaves the socket (and the lock) behind.
            if opts.kill:
                subprocess.run(shlex.split(opts.kill), env=env, timeout=60)
            else:
                first.send_signal(signal.SIGKILL)
            first.wait(timeout=60)
            if not opts.kill and not os.path.exists(
                    os.path.join(runtime, "app.tidewillow.desktop.socket")):
                sys.exit("the killed run left no socket to take over")
            now = starts(work)

            third = subprocess.Popen(command, **run)
            try:
                wait_for("a start after the killed run", lambda: starts(work) == now + 1)
                if third.poll() is not None:
                    sys.exit(f"the start after the killed run ended ({third.returncode})")
            finally:
                if opts.kill:
                    subprocess.run(shlex.split(opts.kill), env=env, timeout=60)
                else:
                    third.kill()
                third.wait(timeout=60)
        finally:
            for p in pair:
                if p.poll() is None:
                    p.kill()
                    p.wait()
    print("single instance: hand-over, smoke run beside it and a start after a kill all passed")


if __name__ == "__main__":
    main()

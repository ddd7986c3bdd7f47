#!/usr/bin/env python3
"""Starts the app with its smoke report and checks what it showed: the window "tidewillow" on
screen with its four tabs, painted, on the expected platform plugin.

Usage: check_smoke.py [--platform NAME] [--tls-backend NAME] [--keep DIR] [--home DIR]
                      [--expect KEY=VALUE]... -- COMMAND...
The report is written into a fresh folder that is the program's working folder and home (a
relative name works for Linux and Wine programs alike); --home runs in DIR instead and leaves
what the program wrote there; --keep copies report and picture to DIR; --expect adds a field the
report must hold (VALUE read as JSON where it is JSON, else as text)."""
import argparse
import json
import os
import shutil
import subprocess
import sys
import contextlib
import tempfile

TABS = ["Start", "Projekte", "Einstellungen", "Systemprüfung"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--platform")
    parser.add_argument("--tls-backend")
    parser.add_argument("--keep")
    parser.add_argument("--home")
    parser.add_argument("--expect", action="append", default=[])
    parser.add_argument("command", nargs="+")
    opts = parser.parse_args()
    # The program runs in another folder: a relative program path must not change meaning.
    command = [os.path.abspath(a) if os.path.sep in a and os.path.exists(a) else a
               for a in opts.command]

    home = (contextlib.nullcontext(os.path.abspath(opts.home)) if opts.home
            else tempfile.TemporaryDirectory(prefix="tidewillow-smoke."))
    with home as work:
        env = dict(os.environ, HOME=work, USERPROFILE=work)
        # A run that does not end is tried once more and said on standard error. Under Wine the
        # release program hung now and then at its very end, after the report, while Qt's
        # libraries detached; it now ends with TerminateProcess, and the warning shows at once
        # if such a hang comes back.
        for attempt in (1, 2):
            try:
                run = subprocess.run(command + ["--smoke-report", "smoke.json"], cwd=work,
                                     env=env, stdin=subprocess.DEVNULL, timeout=180)
                break
            except subprocess.TimeoutExpired:
                if attempt == 2:
                    raise
                print("WARNUNG: das Programm endete nicht in 180 s; zweiter Versuch",
                      file=sys.stderr)
                if os.path.exists(os.path.join(work, "smoke.json")):
                    os.remove(os.path.join(work, "smoke.json"))
        report_path = os.path.join(work, "smoke.json")
        if not os.path.exists(report_path):
            sys.exit(f"no report written (exit status {run.returncode})")
        with open(report_path, encoding="utf-8") as f:
            report = json.load(f)
        print(json.dumps(report, ensure_ascii=False, indent=1))
        if opts.keep:
            os.makedirs(opts.keep, exist_ok=True)
            for name in ("smoke.json", "smoke.json.png"):
                if os.path.exists(os.path.join(work, name)):
                    shutil.copy(os.path.join(work, name), opts.keep)

    expected = {
        "title": "tidewillow",
        "visible": True,
        "exposed": True,
        "tabs": TABS,
        "current_tab": 0,
        "width": 760,
        "height": 520,
    }
    if opts.platform:
        expected["platform"] = opts.platform
    if opts.tls_backend:
        expected["tls_backend"] = opts.tls_backend
    for pair in opts.expect:
        key, _, value = pair.partition("=")
        try:
            expected[key] = json.loads(value)
        except ValueError:
            expected[key] = value
    faults = [f"{key}: {report.get(key)!r}, expected {want!r}"
              for key, want in expected.items() if report.get(key) != want]
    if "Willkommen bei tidewillow" not in report.get("visible_labels", []):
        faults.append("the Start tab's title is not visible")
    if report.get("picture_colours", 0) < 50:
        faults.append(f"the picture looks blank ({report.get('picture_colours')} colours)")
    if run.returncode != 0:
        faults.append(f"exit status {run.returncode}")
    if faults:
        sys.exit("\n".join(faults))


if __name__ == "__main__":
    main()

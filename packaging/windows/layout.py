#!/usr/bin/python3
"""Lays out the Windows program folder: the program, the Qt plugins it loads at run time, and
every DLL these import that Windows itself does not provide, found by walking the PE import
tables (nothing typed by hand). Copies are stripped. What a clean Windows 10 provides is the
committed list windows10-system-dlls.txt; an import neither there nor in the package fails the
layout, named.

Usage: layout.py --exe tidewillow.exe --qt PREFIX --compiler CXX --out DIR [--system-dlls FILE]
       layout.py --uninstall-list FILE --of DIR
--uninstall-list writes the NSIS commands that remove exactly the files of DIR again.
"""
import argparse
import os
import shutil
import subprocess
import sys

import pefile

# The plugins Qt loads at run time, which no import table names. Image formats: the app only
# reads PNG, which QtGui reads itself, so no image format plugin is shipped.
PLUGINS = [
    "platforms/qwindows.dll",  # the window system
    "styles/qwindowsvistastyle.dll",  # the native look
    "tls/qschannelbackend.dll",  # TLS through Windows' own certificate store
]
# The mingw-w64 runtime DLLs that the program and Qt share (one C++ runtime in the process).
RUNTIME = ["libstdc++-6.dll", "libgcc_s_seh-1.dll", "libwinpthread-1.dll"]
# Windows' own DLLs: the committed list and the API sets, which Windows resolves itself.
SYSTEM_DLLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "windows10-system-dlls.txt")
API_SET_PREFIXES = ("api-ms-win-", "ext-ms-win-")


def imports(path):
    pe = pefile.PE(path, fast_load=True)
    pe.parse_data_directories(directories=[
        pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_IMPORT"],
        pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT"],
    ])
    names = []
    for attr in ("DIRECTORY_ENTRY_IMPORT", "DIRECTORY_ENTRY_DELAY_IMPORT"):
        names += [entry.dll.decode("ascii").lower() for entry in getattr(pe, attr, [])]
    pe.close()
    return names


def runtime_dirs(compiler):
    dirs = []
    for dll in RUNTIME:
        found = subprocess.run([compiler, f"-print-file-name={dll}"], capture_output=True,
                               text=True, check=True).stdout.strip()
        if not os.path.isabs(found) or not os.path.isfile(found):
            sys.exit(f"layout: mingw-w64 runtime {dll} not found")
        dirs.append(os.path.dirname(found))
    return dirs


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe")
    parser.add_argument("--qt")
    parser.add_argument("--compiler")
    parser.add_argument("--strip", default="x86_64-w64-mingw32-strip")
    parser.add_argument("--out")
    parser.add_argument("--system-dlls", default=SYSTEM_DLLS)
    parser.add_argument("--uninstall-list")
    parser.add_argument("--of")
    opts = parser.parse_args()
    if opts.uninstall_list:
        files = [os.path.relpath(os.path.join(d, f), opts.of) for d, _, fs in os.walk(opts.of) for f in fs]
        write_uninstall_list(sorted(f.replace(os.sep, "/") for f in files), opts.uninstall_list)
        return

    search = [os.path.join(opts.qt, "bin")] + runtime_dirs(opts.compiler)
    with open(opts.system_dlls, encoding="utf-8") as f:
        system = {line.strip().lower() for line in f if line.strip() and not line.startswith("#")}

    def locate(name):
        for d in search:
            # The build machine's file names may differ in case from the import table's.
            for entry in os.listdir(d):
                if entry.lower() == name:
                    return os.path.join(d, entry)
        return None

    if os.path.exists(opts.out):
        shutil.rmtree(opts.out)
    os.makedirs(opts.out)
    placed = {}  # destination relative to out -> source

    def place(src, rel):
        dest = os.path.join(opts.out, rel)
        os.makedirs(os.path.dirname(dest), exist_ok=True)
        shutil.copyfile(src, dest)
        subprocess.run([opts.strip, "--strip-unneeded", dest], check=True)
        placed[rel] = src

    place(opts.exe, os.path.basename(opts.exe))
    pending = [os.path.basename(opts.exe)]
    for plugin in PLUGINS:
        src = os.path.join(opts.qt, "plugins", plugin)
        if not os.path.isfile(src):
            sys.exit(f"layout: the Qt plugin {plugin} is missing in {opts.qt}")
        place(src, plugin)
        pending.append(plugin)

    missing = []
    beside = {rel.lower() for rel in placed}
    while pending:
        rel = pending.pop()
        for name in imports(os.path.join(opts.out, rel)):
            if name in beside or name.startswith(API_SET_PREFIXES):
                continue
            src = locate(name)
            if src:
                place(src, os.path.basename(src))
                beside.add(name)
                pending.append(os.path.basename(src))
            elif name not in system:
                missing.append(f"{name} (imported by {rel})")
    if missing:
        sys.exit("layout: DLLs neither in the package nor in a clean Windows 10: " + ", ".join(missing))

    for rel in sorted(placed):
        print(rel)


def write_uninstall_list(files, path):
    """NSIS commands removing the laid-out files and then their folders, deepest first; a folder
    the user put other files into stays."""
    dirs = set()
    for rel in files:
        d = os.path.dirname(rel)
        while d:
            dirs.add(d)
            d = os.path.dirname(d)
    with open(path, "w", encoding="utf-8") as f:
        for rel in files:
            f.write(f'Delete "$INSTDIR\\{rel.replace("/", chr(92))}"\n')
        for d in sorted(dirs, key=lambda d: (-d.count("/"), d)):
            f.write(f'RMDir "$INSTDIR\\{d.replace("/", chr(92))}"\n')


if __name__ == "__main__":
    main()

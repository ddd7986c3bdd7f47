#!/usr/bin/python3
"""Writes the licenses/ folder of the Windows program folder, from the sources the release was
built from: Qt's notices kept by scripts/build-windows-qt (its licence texts, Debian's copyright
file and the bundled components' licences), the Debian copyright files of the packages the
MinGW runtime DLLs and the compiled-in JSON library come from, and a written offer of Qt's
corresponding source naming the Debian source package and version.

Usage: licenses.py --stage DIR --qt PREFIX --compiler CXX
"""
import argparse
import os
import shutil
import subprocess
import sys

# Libraries compiled into tidewillow.exe, by the Debian package whose headers the build uses.
COMPILED_IN = {"nlohmann-json3-dev": "JSON for Modern C++ (nlohmann/json)"}


def owning_package(path):
    """The Debian package that installed a file (dpkg knows it by its resolved path)."""
    for candidate in (os.path.realpath(path), os.path.normpath(path)):
        done = subprocess.run(["dpkg-query", "-S", candidate], capture_output=True, text=True)
        if done.returncode == 0:
            return done.stdout.split(":", 1)[0].strip()
    sys.exit(f"licenses: no Debian package owns {path}")


def package_version(package):
    return subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], capture_output=True,
                          text=True, check=True).stdout.strip()


def copy_copyright(package, dest):
    source = f"/usr/share/doc/{package}/copyright"
    if not os.path.isfile(source):
        sys.exit(f"licenses: {source} is missing")
    shutil.copyfile(source, dest)


def write_text(path, text):
    # CRLF: the texts are read with Notepad on Windows.
    with open(path, "w", encoding="utf-8", newline="\r\n") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--stage", required=True)
    parser.add_argument("--qt", required=True)
    parser.add_argument("--compiler", required=True)
    opts = parser.parse_args()

    notices = os.path.join(opts.qt, "notices")
    try:
        with open(os.path.join(notices, "SOURCE"), encoding="utf-8") as f:
            qt_package, qt_version = f.read().split()
    except OSError:
        sys.exit(f"licenses: {notices} holds no Qt notices (run scripts/build-windows-qt)")
    out = os.path.join(opts.stage, "licenses")
    if os.path.exists(out):
        shutil.rmtree(out)
    shutil.copytree(os.path.join(notices, "Qt"), os.path.join(out, "Qt"))

    # The runtime DLLs the layout placed, each by the package it was copied from.
    runtime = []
    os.makedirs(os.path.join(out, "MinGW-w64"))
    for dll in sorted(f for f in os.listdir(opts.stage) if f.lower().startswith("lib") and f.lower().endswith(".dll")):
        found = subprocess.run([opts.compiler, f"-print-file-name={dll}"], capture_output=True, text=True,
                               check=True).stdout.strip()
        if not os.path.isabs(found):
            continue  # not a compiler runtime DLL
        package = owning_package(found)
        runtime.append((dll, package, package_version(package)))
        copy_copyright(package, os.path.join(out, "MinGW-w64", f"{package}.txt"))
    if not runtime:
        sys.exit("licenses: no MinGW runtime DLL in the program folder")
    compiled = []
    for package, name in COMPILED_IN.items():
        compiled.append((name, package, package_version(package)))
        copy_copyright(package, os.path.join(out, f"{package}.txt"))

    lines = [
        "tidewillow – Lizenzen der mitgelieferten Software",
        "",
        "Dieser Ordner enthält die Lizenztexte der Software anderer Hersteller, die mit tidewillow",
        "ausgeliefert wird.",
        "",
        f"Qt 6 (Debian-Quellpaket {qt_package}, Version {qt_version})",
        "  Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll, Qt6Network.dll und die Qt-Plugins in den",
        "  Unterordnern, unter der GNU Lesser General Public License v3 (Qt/LICENSES/LGPL-3.0-only.txt,",
        "  mit Qt/LICENSES/GPL-3.0-only.txt). tidewillow bindet die Qt-DLLs dynamisch: Sie dürfen",
        "  sie durch eigene, kompatible Builds ersetzen.",
        "  Qt/KOMPONENTEN.txt nennt die in Qt enthaltenen Komponenten anderer Hersteller mit",
        "  Lizenz und Urheberrecht; ihre Lizenztexte stehen in Qt/3rdparty/.",
        "  Qt/debian-copyright.txt ist die Urheberrechtsdatei des Quellpakets.",
        "",
        "MinGW-w64-Laufzeit",
    ]
    for dll, package, version in runtime:
        lines.append(f"  {dll}: Debian-Paket {package} {version} (MinGW-w64/{package}.txt)")
    lines += [
        "  libstdc++ und libgcc stehen unter der GPL v3 mit der GCC Runtime Library Exception,",
        "  libwinpthread unter MIT- und BSD-artigen Lizenzen (Texte in den genannten Dateien).",
        "",
        "In tidewillow.exe einkompiliert",
    ]
    for name, package, version in compiled:
        lines.append(f"  {name}: Debian-Paket {package} {version} ({package}.txt)")
    lines += [
        "",
        "Angebot des Quellcodes von Qt",
        f"  Diese Ausgabe wurde aus dem Debian-Quellpaket {qt_package} in der Version {qt_version}",
        "  gebaut, ohne eigene Änderungen am Quellcode. Es ist im Debian-Archiv erhältlich",
        f"  (apt-get source {qt_package}={qt_version}). Auf Anfrage an den Herausgeber (tidewillow,",
        "  https://tidewillow.app) senden wir Ihnen den",
        "  vollständigen entsprechenden Quellcode dieser Qt-Version und die Build-Einstellungen",
        "  (scripts/build-windows-qt) zum Selbstkostenpreis des Datenträgers; dieses Angebot gilt",
        "  drei Jahre ab dem Erscheinen dieser Ausgabe von tidewillow, für jeden, der sie erhalten hat.",
        "",
    ]
    write_text(os.path.join(out, "LIESMICH.txt"), "\n".join(lines))


if __name__ == "__main__":
    main()

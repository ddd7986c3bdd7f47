#!/usr/bin/python3
"""Writes the licenses/ folder of the Windows program folder, from the sources the release was
built from: Qt's notices kept by scripts/build-windows-qt (its licence texts, Debian's copyright
file and the bundled components' licences), the Debian copyright files of the packages the
MinGW runtime DLLs and the compiled-in JSON library and Qt translation come from, the full
licence texts those files refer to (Debian's /usr/share/common-licenses, which Windows lacks),
and a written offer of the corresponding source of Qt and its translation, naming the Debian
source packages and versions.

Usage: licenses.py --stage DIR --qt PREFIX --compiler CXX
"""
import argparse
import os
import re
import shutil
import subprocess
import sys

# Libraries compiled into tidewillow.exe, by the Debian package whose headers the build uses.
COMPILED_IN = {"nlohmann-json3-dev": "JSON for Modern C++ (nlohmann/json)"}
# Qt's German translation, compiled into tidewillow.exe: GPL-3 with the Qt-1.0 exception, so its
# source is offered as Qt's is.
TRANSLATION_PACKAGE = "qt6-translations-l10n"
# Where the written source offer can be claimed.
OFFER_CONTACT = "opensource@tidewillow.app"
COMMON_LICENSES = "/usr/share/common-licenses"
COMMON_LICENSE_REF = re.compile(re.escape(COMMON_LICENSES) + r"/([A-Za-z0-9][A-Za-z0-9.+_-]*[A-Za-z0-9+])")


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


def source_package(package):
    """The Debian source package and version a binary package was built from."""
    out = subprocess.run(["dpkg-query", "-W", "-f=${source:Package} ${source:Version}", package],
                         capture_output=True, text=True, check=True).stdout.split()
    return out[0], out[1]


def copy_common_licenses(out):
    """The full texts the copyright files refer to by their Debian path, as common-licenses/NAME.txt."""
    names = set()
    for folder, _, files in os.walk(out):
        for name in files:
            with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                names.update(COMMON_LICENSE_REF.findall(f.read()))
    if not names:
        return []
    os.makedirs(os.path.join(out, "common-licenses"))
    for name in sorted(names):
        source = os.path.join(COMMON_LICENSES, name)
        if not os.path.isfile(source):
            sys.exit(f"licenses: {source}, named by a copyright file, is missing")
        shutil.copyfile(source, os.path.join(out, "common-licenses", f"{name}.txt"))
    return sorted(names)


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
    tr_source, tr_version = source_package(TRANSLATION_PACKAGE)
    copy_copyright(TRANSLATION_PACKAGE, os.path.join(out, "Qt", f"{TRANSLATION_PACKAGE}.txt"))
    common = copy_common_licenses(out)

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
        f"Deutsche Übersetzung von Qt (Debian-Quellpaket {tr_source}, Version {tr_version})",
        "  qtbase_de.qm, in tidewillow.exe einkompiliert, unter der GNU General Public License v3",
        "  mit der Qt-Ausnahme 1.0 (\"GPL-3 with Qt-1.0 exception\"; Text der Ausnahme und Urheber in",
        f"  Qt/{TRANSLATION_PACKAGE}.txt, die GPL v3 in Qt/LICENSES/GPL-3.0-only.txt).",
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
    if common:
        lines += [
            "",
            "Vollständige Lizenztexte",
            f"  Wo eine Urheberrechtsdatei auf einen Text unter {COMMON_LICENSES} verweist (ein Ort auf",
            "  Debian-Systemen), steht der Text in common-licenses/NAME.txt: "
            + ", ".join(f"{n}.txt" for n in common) + ".",
        ]
    lines += [
        "",
        "Angebot des Quellcodes von Qt und seiner Übersetzung",
        f"  Diese Ausgabe wurde aus dem Debian-Quellpaket {qt_package} in der Version {qt_version}",
        f"  gebaut, die Übersetzung stammt aus dem Debian-Quellpaket {tr_source} in der Version",
        f"  {tr_version}, beide ohne eigene Änderungen am Quellcode. Sie sind im Debian-Archiv",
        f"  erhältlich (apt-get source {qt_package}={qt_version} {tr_source}={tr_version}).",
        f"  Auf Anfrage an den Herausgeber (tidewillow, E-Mail {OFFER_CONTACT}) senden wir",
        "  Ihnen den vollständigen entsprechenden Quellcode dieser Qt-Version und ihrer Übersetzung",
        "  und die Build-Einstellungen (scripts/build-windows-qt) auf einem Datenträger zum",
        "  Selbstkostenpreis. Dieses Angebot gilt für jeden, der diese Ausgabe von tidewillow",
        "  erhalten hat, mindestens drei Jahre ab ihrem Erscheinen und darüber hinaus so lange, wie",
        "  wir für sie Ersatzteile oder Kundendienst anbieten.",
        "",
    ]
    write_text(os.path.join(out, "LIESMICH.txt"), "\n".join(lines))


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Checks for the Windows release packages, used by scripts/test-windows-package.

  check_package.py shortcut FILE.lnk
      prints the program a Windows shortcut points at (from its link information)
  check_package.py report DIR VERSION
      checks the smoke report kept in DIR: the program's version and Qt's German texts
  check_package.py uninstall-entry REG_QUERY_OUTPUT VERSION INSTALL_DIR
      checks the Uninstall entry, as `reg query` prints it
  check_package.py licenses DIR "QT_SOURCE_PACKAGE VERSION" "TRANSLATION_SOURCE_PACKAGE VERSION"
      checks the program folder's licence folder: Qt's and its translation's texts, the
      runtime's, every licence text a copyright file refers to, the source offer
  check_package.py winget DIR INSTALLER.nsi
      checks that the winget manifests map every exit code the installer defines (and 1, the
      user's cancel) and name the publisher's and licence's pages and the copyright
  check_package.py log FILE LINE...
      checks that an installer's /LOG file (UTF-16) holds each LINE as a line's start
"""
import json
import os
import re
import struct
import sys

HAS_ID_LIST, HAS_LINK_INFO = 0x1, 0x2
VOLUME_ID_AND_LOCAL_BASE_PATH = 0x1


def c_string(data, at, wide):
    if wide:
        end = at
        while data[end:end + 2] != b"\0\0":
            end += 2
        return data[at:end].decode("utf-16-le")
    return data[at:data.index(b"\0", at)].decode("mbcs" if os.name == "nt" else "cp1252")


def shortcut_target(path):
    """The target of a shell link (MS-SHLLINK): LocalBasePath + CommonPathSuffix of its
    LinkInfo, the Unicode forms where present."""
    with open(path, "rb") as f:
        data = f.read()
    header_size, = struct.unpack_from("<I", data, 0)
    if header_size != 0x4C:
        sys.exit(f"{path}: not a shell link")
    flags, = struct.unpack_from("<I", data, 0x14)
    at = header_size
    if flags & HAS_ID_LIST:
        id_list_size, = struct.unpack_from("<H", data, at)
        at += 2 + id_list_size
    if not flags & HAS_LINK_INFO:
        sys.exit(f"{path}: the shortcut has no link information")
    info = at
    _, info_header, info_flags, _, base, _, suffix = struct.unpack_from("<7I", data, info)
    if not info_flags & VOLUME_ID_AND_LOCAL_BASE_PATH:
        sys.exit(f"{path}: the shortcut points at no local path")
    if info_header >= 0x24:
        base_w, suffix_w = struct.unpack_from("<2I", data, info + 0x1C)
        return c_string(data, info + base_w, True) + c_string(data, info + suffix_w, True)
    return c_string(data, info + base, False) + c_string(data, info + suffix, False)


def check_report(folder, version):
    with open(os.path.join(folder, "smoke.json"), encoding="utf-8") as f:
        report = json.load(f)
    faults = []
    if report.get("version") != version:
        faults.append(f"version {report.get('version')!r}, expected {version!r}")
    if report.get("qt_cancel") != "Abbrechen":
        faults.append(f"Qt's German translation is not loaded (Cancel is {report.get('qt_cancel')!r})")
    return faults


def check_uninstall_entry(path, version, install_dir):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    values = {m.group(1): m.group(3) for m in
              re.finditer(r"^\s+(\w+)\s+(REG_SZ|REG_DWORD)\s+(.*?)\s*$", text, re.M)}
    exe = install_dir + "\\tidewillow.exe"
    want = {
        "DisplayName": "tidewillow",
        "DisplayVersion": version,
        "Publisher": "tidewillow",
        "DisplayIcon": f'"{exe}",0',
        "InstallLocation": install_dir,
        "UninstallString": f'"{install_dir}\\uninstall.exe"',
        "QuietUninstallString": f'"{install_dir}\\uninstall.exe" /S _?={install_dir}',
    }
    faults = [f"{k}: {values.get(k)!r}, expected {v!r}" for k, v in want.items() if values.get(k) != v]
    size = int(values.get("EstimatedSize", "0"), 16)
    if size < 1024:  # KB; the program and Qt are several MB
        faults.append(f"EstimatedSize is {size} KB")
    return faults


def check_licenses(folder, qt_source, translation_source):
    package, version = qt_source.split()
    tr_package, tr_version = translation_source.split()
    faults = []
    for rel in ["Qt/qt6-translations-l10n.txt", "Qt/LICENSES/LGPL-3.0-only.txt", "Qt/LICENSES/GPL-3.0-only.txt", "Qt/debian-copyright.txt",
                "Qt/KOMPONENTEN.txt", "Qt/3rdparty/zlib-LICENSE", "Qt/3rdparty/freetype-LICENSE.txt",
                "MinGW-w64/gcc-mingw-w64-x86-64-posix-runtime.txt", "MinGW-w64/mingw-w64-x86-64-dev.txt",
                "nlohmann-json3-dev.txt"]:
        path = os.path.join(folder, rel)
        if not os.path.isfile(path) or os.path.getsize(path) == 0:
            faults.append(f"{rel} is missing")
    with open(os.path.join(folder, "LIESMICH.txt"), encoding="utf-8") as f:
        text = f.read()
    # The written offer names the source package and version the Qt DLLs were built from.
    if f"Debian-Quellpaket {package} in der Version {version}" not in text:
        faults.append(f"the offer does not name {package} {version}")
    flat = " ".join(text.split())
    if f"Debian-Quellpaket {tr_package} in der Version {tr_version}" not in flat:
        faults.append(f"the offer does not name the translation's {tr_package} {tr_version}")
    # As the GPL v3 (section 6) asks: three years and as long as spare parts or support are offered,
    # with a way to ask.
    for words in ["mindestens drei Jahre", "Ersatzteile oder Kundendienst", "E-Mail ", "GPL-3 with Qt-1.0 exception"]:
        if words not in flat:
            faults.append(f"LIESMICH.txt lacks {words!r}")
    # Debian's copyright files name texts under /usr/share/common-licenses, which Windows lacks.
    for root, _, files in os.walk(folder):
        for name in files:
            with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
                for ref in re.findall(r"/usr/share/common-licenses/([A-Za-z0-9][A-Za-z0-9.+_-]*[A-Za-z0-9+])", f.read()):
                    if not os.path.isfile(os.path.join(folder, "common-licenses", ref + ".txt")):
                        faults.append(f"{os.path.relpath(os.path.join(root, name), folder)} refers to {ref}, not in common-licenses/")
    for dll in ["libstdc++-6.dll", "libgcc_s_seh-1.dll", "libwinpthread-1.dll"]:
        if dll not in text:
            faults.append(f"LIESMICH.txt does not name {dll}")
    return faults


def check_winget(folder, nsi):
    faults = []
    with open(nsi, encoding="utf-8") as f:
        codes = {int(c) for c in re.findall(r"^!define EXIT_\w+ (\d+)$", f.read(), re.M)} | {1}
    texts = {}
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            texts[name] = f.read()
    installer = next(t for n, t in texts.items() if n.endswith(".installer.yaml"))
    mapped = {int(c) for c in re.findall(r"InstallerReturnCode: (\d+)", installer)}
    if mapped != codes:
        faults.append(f"winget maps exit codes {sorted(mapped)}, the installer has {sorted(codes)}")
    locale = next(t for n, t in texts.items() if ".locale." in n)
    for key in ["PublisherUrl", "LicenseUrl", "Copyright"]:
        if not re.search(rf"^{key}: \S", locale, re.M):
            faults.append(f"the default locale lacks {key}")
    if "Log: /LOG=<LOGPATH>" not in installer:
        faults.append("InstallerSwitches lacks the log switch")
    return faults


def check_log(path, *lines):
    with open(path, encoding="utf-16") as f:
        text = f.read().splitlines()
    return [f"{path}: no line starting {want!r}" for want in lines if not any(l.startswith(want) for l in text)]


def main():
    command, args = sys.argv[1], sys.argv[2:]
    if command == "shortcut":
        print(shortcut_target(args[0]))
        return
    checks = {"report": check_report, "uninstall-entry": check_uninstall_entry, "licenses": check_licenses,
              "winget": check_winget, "log": check_log}
    faults = checks[command](*args)
    if faults:
        sys.exit("\n".join(faults))


if __name__ == "__main__":
    main()

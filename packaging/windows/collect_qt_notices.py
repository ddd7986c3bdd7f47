#!/usr/bin/python3
"""Keeps the licence notices of the Qt source a Windows Qt is built from, for the program
folder's licenses/Qt: Qt's licence texts, Debian's copyright file of the source package, and the
licence of every third-party component bundled in the parts of qtbase the release ships, with
a list naming each (from Qt's own qt_attribution.json files). Called by scripts/build-windows-qt.

Usage: collect_qt_notices.py SOURCE_DIR PACKAGE VERSION DEST
"""
import json
import os
import shutil
import sys

# Attributions of code the release does not contain: other platforms, features built off
# (OpenGL, Vulkan, D-Bus), the test library, and the JPEG plugin (no image format plugin ships).
NOT_SHIPPED = (
    "src/3rdparty/android", "src/3rdparty/gradle", "src/3rdparty/wasm", "src/3rdparty/xcb",
    "src/3rdparty/forkfd", "src/3rdparty/VulkanMemoryAllocator", "src/3rdparty/libjpeg",
    "src/plugins/platforms/cocoa", "src/gui/opengl", "src/gui/vulkan", "src/dbus", "src/testlib",
)


def attributions(source):
    for folder, _, files in sorted(os.walk(os.path.join(source, "src"))):
        if "qt_attribution.json" not in files:
            continue
        rel = os.path.relpath(folder, source)
        if rel.startswith(NOT_SHIPPED):
            continue
        with open(os.path.join(folder, "qt_attribution.json"), encoding="utf-8") as f:
            data = json.loads(f.read(), strict=False)  # Qt's files hold raw line breaks
        for entry in data if isinstance(data, list) else [data]:
            yield folder, entry


def main():
    source, package, version, dest = sys.argv[1:5]
    qt = os.path.join(dest, "Qt")
    if os.path.exists(dest):
        shutil.rmtree(dest)
    os.makedirs(os.path.join(qt, "3rdparty"))
    shutil.copytree(os.path.join(source, "LICENSES"), os.path.join(qt, "LICENSES"))
    shutil.copyfile(os.path.join(source, "debian", "copyright"), os.path.join(qt, "debian-copyright.txt"))

    lines = [f"In Qt ({package} {version}) enthaltene Komponenten anderer Hersteller", ""]
    for folder, entry in attributions(source):
        ident = entry.get("Id", entry.get("Name", "unbekannt"))
        files = entry.get("LicenseFile") or []
        kept = []
        for lf in [files] if isinstance(files, str) else files:
            path = os.path.normpath(os.path.join(folder, lf))
            if os.path.isfile(path):
                name = f"{ident}-{os.path.basename(path)}"
                shutil.copyfile(path, os.path.join(qt, "3rdparty", name))
                kept.append("3rdparty/" + name)
        lines += [
            f"{entry.get('Name', ident)} {entry.get('Version', '')}".rstrip(),
            f"  Lizenz: {entry.get('License', entry.get('LicenseId', ''))}",
            *(f"  {c.strip()}" for c in str(entry.get("Copyright", "")).splitlines() if c.strip()),
            *(f"  Text: {k}" for k in kept),
            "",
        ]
    with open(os.path.join(qt, "KOMPONENTEN.txt"), "w", encoding="utf-8", newline="\r\n") as f:
        f.write("\n".join(lines))
    with open(os.path.join(dest, "SOURCE"), "w", encoding="utf-8") as f:
        f.write(f"{package} {version}\n")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Reads the Windows resources of a program file back and checks them against what the
application shell ships: version information, manifest and icon. The expected version is read
from where it is written once, the top-level CMakeLists.txt (vcpkg.json must agree with it).

Usage: check_resources.py <program.exe> <icon.png>
"""
import json
import os
import re
import struct
import sys
import xml.etree.ElementTree as ET

import pefile

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
WINDOWS_10_AND_11 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"

failures = []


def expect(cond, what):
    if not cond:
        failures.append(what)


def resources(pe, type_id):
    """(name or id, language id, bytes) of every resource of one type."""
    out = []
    for rtype in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if rtype.id != type_id:
            continue
        for entry in rtype.directory.entries:
            for lang in entry.directory.entries:
                d = lang.data.struct
                out.append((entry.id if entry.id is not None else str(entry.name), lang.id,
                            pe.get_data(d.OffsetToData, d.Size)))
    return out


def project_version():
    """(version, file version) from the top-level CMakeLists.txt, e.g. ("1.0.0", "1.0.0.1")."""
    with open(os.path.join(SOURCE, "CMakeLists.txt"), encoding="utf-8") as f:
        text = f.read()
    version = re.search(r"^project\(tidewillow VERSION (\d+\.\d+\.\d+)[ )]", text, re.M).group(1)
    build = re.search(r"^set\(TIDEWILLOW_BUILD_NUMBER (\d+)\)", text, re.M).group(1)
    with open(os.path.join(SOURCE, "vcpkg.json"), encoding="utf-8") as f:
        vcpkg = json.load(f)["version"]
    expect(vcpkg == version, f"vcpkg.json has version {vcpkg}, the project {version}")
    return version, f"{version}.{build}"


def check_version(pe, file_version):
    fixed = pe.VS_FIXEDFILEINFO[0]
    a, b, c, d = (int(n) for n in file_version.split("."))
    version = ((a << 16) | b, (c << 16) | d)
    expect((fixed.FileVersionMS, fixed.FileVersionLS) == version, f"fixed file version is not {file_version}")
    expect((fixed.ProductVersionMS, fixed.ProductVersionLS) == version,
           f"fixed product version is not {file_version}")
    strings = {}
    tables = 0
    for info in pe.FileInfo[0]:
        if info.Key != b"StringFileInfo":
            continue
        for table in info.StringTable:
            tables += 1
            strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    expect(tables == 1, f"expected one string table, found {tables}")
    want = {"FileDescription": "tidewillow", "ProductName": "tidewillow", "ProductVersion": file_version}
    expect(strings == want, f"version strings are {strings}, expected {want}")


def check_manifest(pe, file_version):
    manifests = resources(pe, RT_MANIFEST)
    expect(len(manifests) == 1, f"expected one manifest, found {len(manifests)}")
    if not manifests:
        return
    asm, asm3 = "{urn:schemas-microsoft-com:asm.v1}", "{urn:schemas-microsoft-com:asm.v3}"
    compat = "{urn:schemas-microsoft-com:compatibility.v1}"
    settings = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
    root = ET.fromstring(manifests[0][2])
    expect(manifests[0][0] == 1, "the manifest is not resource 1")
    expect(root.tag == asm + "assembly", f"root element is {root.tag}")
    expect(root.get("manifestVersion") == "1.0", "manifestVersion is not 1.0")
    tags = [c.tag for c in root]
    want_tags = [asm + "assemblyIdentity", compat + "compatibility", asm + "dependency", asm3 + "application"]
    expect(tags == want_tags, f"the manifest declares {tags}, expected {want_tags}")

    identity = root.find(asm + "assemblyIdentity")
    if identity is not None:
        want = {"type": "win32", "name": "tidewillow", "version": file_version, "processorArchitecture": "*"}
        expect(identity.attrib == want, f"assembly identity is {identity.attrib}, expected {want}")
        expect(len(identity) == 0, "the assembly identity has child elements")

    systems = [e.get("Id") for e in root.iterfind(f"{compat}compatibility/{compat}application/{compat}supportedOS")]
    expect(systems == [WINDOWS_10_AND_11], f"supported systems are {systems}")

    deps = [e.attrib for e in root.iterfind(f"{asm}dependency/{asm}dependentAssembly/{asm}assemblyIdentity")]
    want = {"type": "win32", "name": "Microsoft.Windows.Common-Controls", "version": "6.0.0.0",
            "processorArchitecture": "*", "publicKeyToken": "6595b64144ccf1df", "language": "*"}
    expect(deps == [want], f"dependencies are {deps}, expected common controls 6")

    windows = root.findall(f"{asm3}application/{asm3}windowsSettings/*")
    found = [(e.tag, (e.text or "").strip()) for e in windows]
    expect(found == [(settings + "longPathAware", "true")], f"windows settings are {found}")


def check_icon(pe, artwork):
    groups = resources(pe, RT_GROUP_ICON)
    icons = resources(pe, RT_ICON)
    expect(len(groups) == 1, f"expected one icon group, found {len(groups)}")
    expect(len(icons) == 1, f"expected one icon image, found {len(icons)}")
    if len(groups) != 1 or len(icons) != 1:
        return
    group = groups[0][2]
    _, kind, count = struct.unpack_from("<HHH", group, 0)
    expect(kind == 1 and count == 1, f"icon group: type {kind}, {count} images")
    # GRPICONDIRENTRY: width, height (0 = 256 or more), colours, reserved, planes, bit count, size, id
    width, height, _, _, planes, bits, size, icon_id = struct.unpack_from("<BBBBHHIH", group, 6)
    expect((width, height, planes, bits) == (0, 0, 1, 32), f"icon entry {width}x{height}, {planes} planes, {bits} bit")
    image = icons[0][2]
    expect(icon_id == icons[0][0], "the icon group points at another image")
    expect(size == len(image), "the icon group gives another image size")
    expect(image.startswith(PNG_SIGNATURE), "the icon image is not PNG-compressed")
    if image.startswith(PNG_SIGNATURE):
        w, h, depth, colour = struct.unpack_from(">IIBB", image, 16)
        expect((w, h) == (1024, 1024), f"the icon image is {w} x {h}")
        expect((depth, colour) == (8, 6), f"the icon image is not 32-bit RGBA (depth {depth}, colour type {colour})")
    expect(image == artwork, "the icon image is not the application artwork")


def main():
    pe = pefile.PE(sys.argv[1])
    with open(sys.argv[2], "rb") as f:
        artwork = f.read()
    _, file_version = project_version()
    check_version(pe, file_version)
    check_manifest(pe, file_version)
    check_icon(pe, artwork)
    for f in failures:
        print("FEHLER:", f)
    print("Ressourcen in Ordnung" if not failures else f"{len(failures)} Abweichungen")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

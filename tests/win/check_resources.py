#!/usr/bin/python3
"""Reads the Windows resources of a program file back and checks them against what the
application shell ships: version information (German), manifest and icon sizes. The expected
version is read from where it is written once, the top-level CMakeLists.txt (vcpkg.json must
agree with it).

Usage: check_resources.py <program.exe> <appicon-256.png>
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
    tables = []
    for info in pe.FileInfo[0]:
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                tables.append(table.LangID.decode())
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
        elif info.Key == b"VarFileInfo":
            translations = [v for var in info.Var for v in var.entry.values()]
            expect(translations == ["0x0407 0x04b0"], f"translations are {translations}, expected German, Unicode")
    expect(tables == ["040704B0"], f"string tables are {tables}, expected one German (040704B0)")
    want = {
        "CompanyName": "tidewillow",
        "FileDescription": "tidewillow",
        "FileVersion": file_version,
        "LegalCopyright": "\u00a9 tidewillow",
        "OriginalFilename": "tidewillow.exe",
        "ProductName": "tidewillow",
        "ProductVersion": file_version,
    }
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


# The sizes Windows draws a program icon at: 16 to 48 px at 100-200 % scaling, 64 and 256 px
# for large tiles and views.
ICON_SIZES = [16, 20, 24, 32, 40, 48, 64, 256]


def icon_image_size(image):
    """(width, height, bits per pixel) of an icon image: a PNG or a DIB whose height counts the
    mask too."""
    if image.startswith(PNG_SIGNATURE):
        w, h, depth, colour = struct.unpack_from(">IIBB", image, 16)
        return w, h, 32 if (depth, colour) == (8, 6) else depth
    header, w, h, _, bits = struct.unpack_from("<IiiHH", image, 0)
    if header != 40:
        return 0, 0, 0
    return w, h // 2, bits


def check_icon(pe, large_png):
    groups = resources(pe, RT_GROUP_ICON)
    expect(len(groups) == 1, f"expected one icon group, found {len(groups)}")
    if len(groups) != 1:
        return
    icons = {name: data for name, _, data in resources(pe, RT_ICON)}
    group = groups[0][2]
    _, kind, count = struct.unpack_from("<HHH", group, 0)
    expect(kind == 1, f"icon group of type {kind}")
    sizes = []
    for i in range(count):
        # GRPICONDIRENTRY: width, height (0 = 256), colours, reserved, planes, bit count, size, id
        width, height, _, _, planes, bits, size, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        side = width or 256
        image = icons.get(icon_id, b"")
        sizes.append(side)
        expect((width, height, planes, bits) == (side % 256, side % 256, 1, 32),
               f"icon entry {width}x{height}, {planes} planes, {bits} bit")
        expect(size == len(image), f"the {side} px entry gives another image size")
        expect(icon_image_size(image) == (side, side, 32),
               f"the {side} px entry holds a {icon_image_size(image)} image")
        # The large image is PNG-compressed and made from the artwork like the window icon.
        expect(image.startswith(PNG_SIGNATURE) == (side == 256),
               f"the {side} px image is {'not ' if side == 256 else ''}PNG-compressed")
        if side == 256:
            expect(image == large_png, "the 256 px image is not the one made from the artwork")
    expect(sizes == ICON_SIZES, f"icon sizes are {sizes}, expected {ICON_SIZES}")
    expect(len(icons) == count, f"{len(icons)} icon images for {count} entries")


def main():
    pe = pefile.PE(sys.argv[1])
    with open(sys.argv[2], "rb") as f:
        large_png = f.read()
    _, file_version = project_version()
    check_version(pe, file_version)
    check_manifest(pe, file_version)
    check_icon(pe, large_png)
    for f in failures:
        print("FEHLER:", f)
    print("Ressourcen in Ordnung" if not failures else f"{len(failures)} Abweichungen")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

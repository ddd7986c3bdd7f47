#!/usr/bin/python3
"""Reads the Windows resources of a program file back and checks them against what the
application shell ships: version information, manifest and icon.

Usage: check_resources.py <program.exe> <icon.png>
"""
import struct
import sys
import xml.etree.ElementTree as ET

import pefile

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"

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


def check_version(pe):
    fixed = pe.VS_FIXEDFILEINFO[0]
    version = (1 << 16, 1)  # 1.0.0.1 as the two 32-bit halves
    expect((fixed.FileVersionMS, fixed.FileVersionLS) == version, "fixed file version is not 1.0.0.1")
    expect((fixed.ProductVersionMS, fixed.ProductVersionLS) == version, "fixed product version is not 1.0.0.1")
    strings = {}
    tables = 0
    for info in pe.FileInfo[0]:
        if info.Key != b"StringFileInfo":
            continue
        for table in info.StringTable:
            tables += 1
            strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    expect(tables == 1, f"expected one string table, found {tables}")
    want = {"FileDescription": "tidewillow", "ProductName": "tidewillow", "ProductVersion": "1.0.0.1"}
    expect(strings == want, f"version strings are {strings}, expected {want}")


def check_manifest(pe):
    manifests = resources(pe, RT_MANIFEST)
    expect(len(manifests) == 1, f"expected one manifest, found {len(manifests)}")
    if not manifests:
        return
    ns = "{urn:schemas-microsoft-com:asm.v1}"
    root = ET.fromstring(manifests[0][2])
    expect(manifests[0][0] == 1, "the manifest is not resource 1")
    expect(root.tag == ns + "assembly", f"root element is {root.tag}")
    expect(root.get("manifestVersion") == "1.0", "manifestVersion is not 1.0")
    children = list(root)
    expect(len(children) == 1 and children[0].tag == ns + "assemblyIdentity",
           f"the manifest declares more than its identity: {[c.tag for c in children]}")
    if children:
        want = {"type": "win32", "name": "tidewillow", "version": "1.0.0.1", "processorArchitecture": "*"}
        expect(children[0].attrib == want, f"assembly identity is {children[0].attrib}, expected {want}")
        expect(len(children[0]) == 0, "the assembly identity has child elements")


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
    check_version(pe)
    check_manifest(pe)
    check_icon(pe, artwork)
    for f in failures:
        print("FEHLER:", f)
    print("Ressourcen in Ordnung" if not failures else f"{len(failures)} Abweichungen")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

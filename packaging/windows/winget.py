#!/usr/bin/python3
"""The winget manifest of a release in the multi-file form the public winget repository takes
(version, installer and default locale, manifest version 1.10.0), and their check against the
published JSON schemas.

Usage: winget.py write DIR --version V --installer-url URL --sha256 HEX --release-date YYYY-MM-DD
       winget.py validate DIR SCHEMA_DIR
"""
import argparse
import glob
import json
import os
import sys

IDENTIFIER = "tidewillow.tidewillow"
MANIFEST_VERSION = "1.10.0"
PUBLISHER_URL = "https://tidewillow.app"
LICENSE_URL = "https://tidewillow.app/lizenz"
# Every exit code of the installer (packaging/windows/installer.nsi) but 0, as winget should
# report it.
RETURN_RESPONSES = {
    1: "cancelledByUser",
    2: "fileInUse",  # a file could not be written or moved; the installed version stays
    3: "packageInUse",
    4: "downgrade",
    5: "invalidParameter",  # the chosen folder is not writable or holds other files
    6: "contactSupport",  # the installed earlier version could not be removed
    7: "systemNotSupported",  # run as SYSTEM or elevated as another account
}

VERSION = """\
# yaml-language-server: $schema=https://aka.ms/winget-manifest.version.{mv}.schema.json
PackageIdentifier: {id}
PackageVersion: {version}
DefaultLocale: de-DE
ManifestType: version
ManifestVersion: {mv}
"""

INSTALLER = """\
# yaml-language-server: $schema=https://aka.ms/winget-manifest.installer.{mv}.schema.json
PackageIdentifier: {id}
PackageVersion: {version}
InstallerLocale: de-DE
MinimumOSVersion: 10.0.17763.0
InstallerType: nullsoft
Scope: user
# Per user: run elevated (or as SYSTEM) it would install into the administrator's profile.
ElevationRequirement: elevationProhibited
InstallModes:
  - interactive
  - silent
InstallerSwitches:
  Silent: /S
  SilentWithProgress: /S
  InstallLocation: /D=<INSTALLPATH>
  Log: /LOG=<LOGPATH>
ExpectedReturnCodes:
{codes}UpgradeBehavior: install
ProductCode: tidewillow
ReleaseDate: {date}
Installers:
  - Architecture: x64
    InstallerUrl: {url}
    InstallerSha256: {sha}
ManifestType: installer
ManifestVersion: {mv}
"""

LOCALE = """\
# yaml-language-server: $schema=https://aka.ms/winget-manifest.defaultLocale.{mv}.schema.json
PackageIdentifier: {id}
PackageVersion: {version}
PackageLocale: de-DE
Publisher: tidewillow
PackageName: tidewillow
PublisherUrl: {publisher_url}
License: Proprietär
LicenseUrl: {license_url}
Copyright: © {year} tidewillow
ShortDescription: Desktop-Begleiter für den Dienst tidewillow
ManifestType: defaultLocale
ManifestVersion: {mv}
"""


def write(opts):
    os.makedirs(opts.dir, exist_ok=True)
    values = dict(mv=MANIFEST_VERSION, id=IDENTIFIER, version=opts.version, url=opts.installer_url,
                  sha=opts.sha256.upper(), date=opts.release_date, publisher_url=PUBLISHER_URL,
                  license_url=LICENSE_URL, year=opts.release_date[:4],
                  codes="".join(f"  - InstallerReturnCode: {code}\n    ReturnResponse: {response}\n"
                                for code, response in RETURN_RESPONSES.items()))
    files = {
        f"{IDENTIFIER}.yaml": VERSION,
        f"{IDENTIFIER}.installer.yaml": INSTALLER,
        f"{IDENTIFIER}.locale.de-DE.yaml": LOCALE,
    }
    for name, text in files.items():
        with open(os.path.join(opts.dir, name), "w", encoding="utf-8") as f:
            f.write(text.format(**values))
        print(os.path.join(opts.dir, name))


def validate(folder, schemas):
    import jsonschema
    import yaml

    kinds = {"version": "version", "installer": "installer", "defaultLocale": "defaultLocale"}
    faults, seen = [], set()
    for path in sorted(glob.glob(os.path.join(folder, "*.yaml"))):
        with open(path, encoding="utf-8") as f:
            # Dates stay text, as winget reads them.
            manifest = yaml.load(f, Loader=yaml.BaseLoader)
        kind = manifest.get("ManifestType")
        if kind not in kinds:
            faults.append(f"{path}: unknown ManifestType {kind!r}")
            continue
        seen.add(kind)
        with open(os.path.join(schemas, f"manifest.{kinds[kind]}.{MANIFEST_VERSION}.json"), encoding="utf-8") as f:
            schema = json.load(f)
        validator = jsonschema.Draft7Validator(schema, format_checker=jsonschema.FormatChecker())
        for error in validator.iter_errors(typed(manifest, schema, schema)):
            faults.append(f"{os.path.basename(path)}: {'/'.join(map(str, error.path))}: {error.message}")
    missing = set(kinds) - seen
    if missing:
        faults.append(f"missing manifests: {', '.join(sorted(missing))}")
    return faults


def typed(value, node, root):
    """BaseLoader reads every scalar as text; turns those the schema wants as integers into ones."""
    while "$ref" in node:
        node = root["definitions"][node["$ref"].split("/")[-1]]
    types = node.get("type", [])
    types = [types] if isinstance(types, str) else types
    if isinstance(value, dict):
        props = node.get("properties", {})
        return {k: typed(v, props.get(k, {}), root) for k, v in value.items()}
    if isinstance(value, list):
        return [typed(v, node.get("items", {}), root) for v in value]
    if "integer" in types and isinstance(value, str) and value.lstrip("-").isdigit():
        return int(value)
    return value


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="command", required=True)
    w = sub.add_parser("write")
    w.add_argument("dir")
    w.add_argument("--version", required=True)
    w.add_argument("--installer-url", required=True)
    w.add_argument("--sha256", required=True)
    w.add_argument("--release-date", required=True)
    v = sub.add_parser("validate")
    v.add_argument("dir")
    v.add_argument("schemas")
    opts = parser.parse_args()
    if opts.command == "write":
        write(opts)
        return
    faults = validate(opts.dir, opts.schemas)
    for fault in faults:
        print("winget:", fault, file=sys.stderr)
    if faults:
        sys.exit(1)
    print(f"winget: manifests in {opts.dir} match the {MANIFEST_VERSION} schemas")


if __name__ == "__main__":
    main()
